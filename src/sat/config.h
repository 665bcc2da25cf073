// The settings TPdvSAT copies into every new coupon, and the code page of the device's
// answers. A plain value: the component owns one, and anyone may hold a copy.
#pragma once

#include <cstdint>
#include <string>

#include "cfe/conversao.h"

namespace tarvik::sat {

struct TPdvSATConfig {
  // Restores the defaults; PaginaDeCodigo is kept.
  void Clear();

  std::string emit_CNPJ;
  cfe::TRegTrib emit_cRegTrib = cfe::RTSimplesNacional;
  cfe::TRegTribISSQN emit_cRegTribISSQN = cfe::RTISSMicroempresaMunicipal;
  std::string emit_IE;
  std::string emit_IM;
  cfe::TindRatISSQN emit_indRatISSQN = cfe::irSim;
  std::string ide_CNPJ;
  int ide_numeroCaixa = 0;
  double infCFe_versaoDadosEnt = 0.07;
  cfe::TTipoAmbiente ide_tpAmb = cfe::taHomologacao;
  // Code page of the device's answers; 0 is the system ANSI code page.
  uint16_t PaginaDeCodigo = 0;
  std::string ArqSchema;
  // XML library of the validator; this system has one (libxml2).
  int XmlSignLib = 0;

  bool EhUTF8() const { return PaginaDeCodigo == 65001; }
  void SetEhUTF8(bool value);
};

}  // namespace tarvik::sat
