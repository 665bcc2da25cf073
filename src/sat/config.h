// The settings TPdvSAT owns: the defaults copied into every new coupon and the code
// page of the device's answers (TPdvSATConfig), and the rules for saving coupon
// files (TPdvSATConfigArquivos).
#pragma once

#include <cstdint>
#include <string>

#include "base/date_time.h"
#include "cfe/conversao.h"

namespace tarvik::sat {

class TPdvSAT;

class TPdvSATConfig {
 public:
  // Raises "Dono de TPdvSATConfig deve ser TPdvSAT" without an owner.
  explicit TPdvSATConfig(TPdvSAT* owner);

  // Restores the defaults; PaginaDeCodigo is kept.
  void Clear();

  std::string emit_CNPJ;
  cfe::TRegTrib emit_cRegTrib;
  cfe::TRegTribISSQN emit_cRegTribISSQN;
  std::string emit_IE;
  std::string emit_IM;
  cfe::TindRatISSQN emit_indRatISSQN;
  std::string ide_CNPJ;
  int ide_numeroCaixa;
  double infCFe_versaoDadosEnt;
  cfe::TTipoAmbiente ide_tpAmb;
  // Code page of the device's answers; 0 is the system ANSI code page.
  uint16_t PaginaDeCodigo = 0;
  std::string ArqSchema;
  // XML library of the validator; this system has one (libxml2).
  int XmlSignLib = 0;

  bool EhUTF8() const { return PaginaDeCodigo == 65001; }
  void SetEhUTF8(bool value);

 private:
  TPdvSAT* owner_;
};

class TPdvSATConfigArquivos {
 public:
  // Raises "Dono de TPdvSATConfig deve ser TPdvSAT" without an owner.
  explicit TPdvSATConfigArquivos(TPdvSAT* owner);

  std::string PrefixoArqCFe = "AD";
  std::string PrefixoArqCFeCanc = "ADC";
  bool SalvarCFe = false;
  bool SalvarCFeCanc = false;
  bool SalvarEnvio = false;
  bool SepararPorCNPJ = false;
  bool SepararPorAno = false;
  bool SepararPorModelo = false;

  // Folders are kept without a trailing delimiter; an empty one reads as the
  // executable's folder + "Vendas", "Cancelamentos" or "Enviado".
  std::string PastaCFeVenda();
  std::string PastaCFeCancelamento();
  std::string PastaEnvio();
  void SetPastaCFeVenda(const std::string& value);
  void SetPastaCFeCancelamento(const std::string& value);
  void SetPastaEnvio(const std::string& value);

  // SepararPorDia implies SepararPorMes; clearing SepararPorMes clears SepararPorDia.
  bool SepararPorMes() const { return separar_por_mes_; }
  bool SepararPorDia() const { return separar_por_dia_; }
  void SetSepararPorMes(bool value);
  void SetSepararPorDia(bool value);

  // The folder for a file of issuer `CNPJ` issued at `Data` (0: now) under `APath`
  // (empty: PastaCFeVenda), with a trailing delimiter. OnCalcPath may rewrite it.
  std::string CalcPath(const std::string& APath, const std::string& CNPJ, base::TDateTime Data);

 private:
  TPdvSAT* owner_;
  std::string pasta_cfe_venda_;
  std::string pasta_cfe_cancelamento_;
  std::string pasta_envio_;
  bool separar_por_mes_ = false;
  bool separar_por_dia_ = false;
};

}  // namespace tarvik::sat
