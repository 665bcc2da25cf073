// The rules for saving coupon files: folders, name prefixes and sub-folders. A plain
// value: what CalcPath needs of the component comes with each call.
#pragma once

#include <functional>
#include <string>

#include "base/date_time.h"

namespace tarvik::sat {

// May rewrite the folder `APath` computed for a file of issuer `ACNPJ` issued at `AData`.
using TPdvSATCalcPathEvent =
    std::function<void(std::string& APath, const std::string& ACNPJ, base::TDateTime AData)>;

class TPdvSATConfigArquivos {
 public:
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
  std::string PastaCFeVenda() const;
  std::string PastaCFeCancelamento() const;
  std::string PastaEnvio() const;
  void SetPastaCFeVenda(const std::string& value);
  void SetPastaCFeCancelamento(const std::string& value);
  void SetPastaEnvio(const std::string& value);

  // SepararPorDia implies SepararPorMes; clearing SepararPorMes clears SepararPorDia.
  bool SepararPorMes() const { return separar_por_mes_; }
  bool SepararPorDia() const { return separar_por_dia_; }
  void SetSepararPorMes(bool value);
  void SetSepararPorDia(bool value);

  // The folder for a file of issuer `CNPJ` issued at `Data` (0: now) under `APath`
  // (empty: PastaCFeVenda), with a trailing delimiter. The CNPJ folder takes the
  // digits of `CNPJ`, else those of `CNPJPadrao`; the model folder is `NomeModelo`.
  // `OnCalcPath`, when set, may rewrite the folder.
  std::string CalcPath(const std::string& APath, const std::string& CNPJ, base::TDateTime Data,
                       const std::string& CNPJPadrao, const std::string& NomeModelo,
                       const TPdvSATCalcPathEvent& OnCalcPath) const;

 private:
  std::string pasta_cfe_venda_;
  std::string pasta_cfe_cancelamento_;
  std::string pasta_envio_;
  bool separar_por_mes_ = false;
  bool separar_por_dia_ = false;
};

}  // namespace tarvik::sat
