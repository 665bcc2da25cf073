// TSat::ImprimirSat and the receipt print shared with the issue: a coupon (the one in
// hand, or the file the sale row records) printed through the receipt component.
#include <exception>

#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/data_module.h"
#include "model/local_cupons.h"
#include "model/sat.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/erro.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {

// The coupon's local file is resolved from the sale row's recorded path and key. The SAT and NFC-e
// print paths and the NFC-e mail all read it from here.
std::filesystem::path TSat::ArquivoCupom() {
  return LocalCupons().Arquivo(IBDS_Movto->FieldByName("SAT_CAMINHO").AsString(),
                               IBDS_Movto->FieldByName("SAT_CHAVE").AsString());
}

// Applies the print settings to the receipt layout before each print; the NFC-e DANFE copies them
// from here.
void TSat::PrepararImpressao() {
  receipt::TPdvSATExtratoLayout& extrato = *PdvSATExtrato1;
  extrato.LarguraBobina = 302;
  extrato.MargemSuperior = 5;
  extrato.MargemInferior = 5;
  extrato.MargemEsquerda = IBDS_Parametros->FieldByName("MARGEM_ESQUERDA").AsInteger();
  extrato.MargemDireita = IBDS_Parametros->FieldByName("MARGEM_DIREITA").AsInteger();
  // The printer is changed only when one is configured; a blank setting keeps the component's own.
  if (!base::Trim(config_.Sat.Impressora).empty()) extrato.Impressora = config_.Sat.Impressora;
  extrato.MostraPreview = false;
  extrato.Site = config_.Extrato.Site;
  extrato.Sistema = config_.Extrato.Sistema;
  const TField logotipo = IBQ_Empresa->FieldByName("LOGOTIPO");
  const std::filesystem::path logo_padrao = LocalCupons().RaizInstalacao() / "satlogo.jpg";
  // A logo in the company row takes precedence over satlogo.jpg; with neither, PictureLogo is left
  // unchanged.
  if (!logotipo.IsNull())
    extrato.PictureLogo.LoadFromJpeg(logotipo.AsBytes());  // decoded in memory
  else if (std::filesystem::exists(logo_padrao))
    extrato.PictureLogo.LoadFromFile(logo_padrao.string());
}

void TSat::LerCupomDaVenda(cfe::TCFe& cupom) {
  // Cleared first, so a failed load does not leave an earlier coupon in place.
  cupom.Clear();
  cupom.LoadFromFile(ArquivoCupom().string());
}

void TSat::ImprimirCupom(const cfe::TCFe& cupom) {
  // Checked before PrepararImpressao, so an empty coupon changes no layout settings.
  if (cupom.infCFe.ID.empty()) throw sat::EPdvSATErro("Nenhum CFe carregado na memória");
  PrepararImpressao();
  PdvSATExtrato1->ImprimirExtrato(&cupom);
}

// Returns true even when printing itself failed, with erro set to "Falha na Impressão"; it returns
// false only when the data module or the sale cannot be opened.
bool TSat::ImprimirSat(std::string& erro, int32_t codmov) {
  erro.clear();
  try {
    if (!DataModule1) CriarDataModule();
    AbrirVenda(TPedido{codmov, ""});  // always the configured company
    try {
      // The sale's recorded key decides whether the file is printed as a DANFE NFC-e or as a SAT
      // coupon.
      if (EhChaveNfce(IBDS_Movto->FieldByName("SAT_CHAVE").AsString())) {
        ImprimirNfce(base::ReadWholeFile(ArquivoCupom()));
      } else {
        cfe::TCFe cupom;
        LerCupomDaVenda(cupom);
        ImprimirCupom(cupom);
      }
    } catch (const std::exception& error) {
      erro = std::string("Falha na Impressão: ") + error.what();
    }
    // An open transaction is committed before the data module is released, on the successful path.
    if (DataModule1->IBT_Ludra.InTransaction()) DataModule1->IBT_Ludra.Commit();
    LiberarDataModule();
    return true;
  } catch (const std::exception& error) {
    erro = std::string("Problema na Impressão: ") + error.what();
    LiberarDataModule();
    return false;
  }
}

}  // namespace tarvik::model
