// What an NFC-e owes its customer once recorded: the DANFE printed through the receipt
// outputs (CUPS, PDF, ESC/POS) and the mail with the DANFE as a PDF and the note's file;
// and the support report of a refused note.
#include <exception>
#include <memory>

#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "db/data_set.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "model/envia_email.h"
#include "model/relatorio_erro_venda.h"
#include "model/sat.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/danfe_nfce_nfe.h"
#include "receipt/pdv_sat_extrato_layout.h"

namespace tarvik::model {
namespace {

// The DANFE's layout with the receipt's settings (PrepararImpressao).
void configurar(receipt::TDanfeNFCeLayout& layout, const receipt::TPdvSATExtratoLayout& extrato) {
  layout.Impressora = extrato.Impressora;
  layout.MargemSuperior = extrato.MargemSuperior;
  layout.MargemInferior = extrato.MargemInferior;
  layout.MargemEsquerda = extrato.MargemEsquerda;
  layout.MargemDireita = extrato.MargemDireita;
  layout.Site = extrato.Site;
  layout.Sistema = extrato.Sistema;
  layout.MostraPreview = false;
  layout.PictureLogo = extrato.PictureLogo;
  layout.LogoVisible = !extrato.PictureLogo.Empty();
}

}  // namespace

void TSat::ImprimirNfce(const std::string& texto) {
  PrepararImpressao();
  receipt::TDanfeNFCeLayout layout;
  configurar(layout, *PdvSATExtrato1);
  layout.Imprimir(receipt::LerDanfeNFCe(texto));
}

void TSat::EnviarEmailNfce(const std::string& texto) {
  PrepararImpressao();
  receipt::TDanfeNFCeLayout layout;
  configurar(layout, *PdvSATExtrato1);
  EnviaEmailNfce(DataModule1->PdvMail1, layout, receipt::LerDanfeNFCe(texto), EmpresaEmail(),
                 CupomEmail(), config_.Email.VerificarCertificado);
}

void TSat::EntregarNfce(std::string& erro) {
  if (entrega_.RelatorioRecusa) {
    EnviarRelatorioErroNfce(DataModule1->PdvMail1, config_.Email,
                            IBQ_Empresa->FieldByName("FANTASIA").AsString(), entrega_.Chave,
                            entrega_.RetornoVenda, pedido_.Codmov, pedido_.Empresa);
    return;  // a refused note has nothing to print or mail
  }
  if (!entrega_.Email && !entrega_.Impressao) return;
  ReabrirMovto();
  std::string texto;
  auto nota = [&]() -> const std::string& {
    if (texto.empty()) texto = base::ReadWholeFile(ArquivoCupom());
    return texto;
  };
  EntregarDocumento(
      erro, [&] { EnviarEmailNfce(nota()); }, [&] { ImprimirNfce(nota()); },
      "NFC-e Gerada e Enviada! ");
}

}  // namespace tarvik::model
