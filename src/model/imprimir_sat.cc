// TSat::ImprimirSat and the receipt print shared with the issue: the coupon file that
// the sale row records, printed through the SAT component's receipt component.
#include <exception>

#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "model/caminho_local.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "platform/executable_path.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/cfe_canc.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

// C:\zel\TARVIK\Tarvik.exe: the installation root is C:\zel.
std::filesystem::path raiz_instalacao() {
  return platform::ExecutablePath().parent_path().parent_path();
}

}  // namespace

std::filesystem::path TSat::ArquivoCupom() {
  const std::string caminho = IBDS_Movto->FieldByName("SAT_CAMINHO").AsString() + "\\AD" +
                              IBDS_Movto->FieldByName("SAT_CHAVE").AsString() + ".xml";
  return CaminhoLocal(caminho,
                      TCompartilhamentos{SysComputerName(), raiz_instalacao(), &config_.Ini});
}

void TSat::PrepararImpressao() {
  receipt::TPdvSATExtratoLayout& extrato = *PdvSATExtrato1;
  extrato.LarguraBobina = 302;
  extrato.MargemSuperior = 5;
  extrato.MargemInferior = 5;
  extrato.MargemEsquerda = IBDS_Parametros->FieldByName("MARGEM_ESQUERDA").AsInteger();
  extrato.MargemDireita = IBDS_Parametros->FieldByName("MARGEM_DIREITA").AsInteger();
  if (!base::Trim(config_.Imp).empty()) extrato.Impressora = config_.Imp;
  extrato.MostraPreview = false;
  extrato.Site = config_.Ini.ReadString("Extrato", "Site", "");
  extrato.Sistema = config_.Ini.ReadString("Extrato", "Sistema", "");
  const TField logotipo = IBQ_Empresa->FieldByName("LOGOTIPO");
  const std::filesystem::path logo_padrao = raiz_instalacao() / "satlogo.jpg";
  if (!logotipo.IsNull())
    extrato.PictureLogo.LoadFromJpeg(logotipo.AsBytes());  // decoded in memory
  else if (std::filesystem::exists(logo_padrao))
    extrato.PictureLogo.LoadFromFile(logo_padrao.string());
}

void TSat::ImprimirCupomDaVenda() {
  PdvSat1->CFe().Clear();
  PdvSat1->CFeCanc().Clear();
  PdvSat1->CFe().LoadFromFile(ArquivoCupom().string());
  PrepararImpressao();
  PdvSat1->ImprimirExtrato();
}

bool TSat::ImprimirSat(std::string& erro, int32_t codmov) {
  erro.clear();
  CODMOV = codmov;
  try {
    if (!DataModule1) CriarDataModule();
    AbrirVenda("");  // always the configured company
    try {
      ImprimirCupomDaVenda();
    } catch (const std::exception& error) {
      erro = std::string("Falha na Impressão: ") + error.what();
    }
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
