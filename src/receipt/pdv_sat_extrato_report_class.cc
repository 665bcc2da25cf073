/*
 * Sets the roll receipt's default margins in millimetres: 2 at the top and sides and 4 at the
 * bottom, in place of the zero margins of the base settings.
 */
#include "receipt/pdv_sat_extrato_report_class.h"

namespace tarvik::receipt {

TPdvSATExtratoReportClass::TPdvSATExtratoReportClass() {
  MargemSuperior = 2;
  MargemInferior = 4;
  MargemEsquerda = 2;
  MargemDireita = 2;
}

TPdvSATExtratoReportClass::~TPdvSATExtratoReportClass() = default;

}  // namespace tarvik::receipt
