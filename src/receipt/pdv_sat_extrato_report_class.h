// The SAT receipt on a thermal roll: paper width, final space, logo box and margins.
#pragma once

#include "receipt/pdv_sat_extrato_class.h"

namespace tarvik::receipt {

class TPdvSATExtratoReportClass : public TPdvSATExtratoClass {
 public:
  TPdvSATExtratoReportClass();
  ~TPdvSATExtratoReportClass() override;

  int LarguraBobina = 302;  // paper width in report pixels
  int EspacoFinal = 0;      // blank space at the end, report pixels
  // The logo's box; the picture is centred in it and shrunk to fit, never stretched.
  int LogoLargura = 77;
  int LogoAltura = 50;
  bool LogoStretch = false;
  bool LogoAutoSize = true;
  bool LogoCenter = true;
  bool LogoVisible = true;
};

}  // namespace tarvik::receipt
