/*
 * Renders a sale's receipt to a PDF in the sale's folder and mails it with the coupon's file
 * through the company's SMTP account. EnviaEmail has the SAT receipt component write the PDF, with
 * its output filter switched to PDF by a scoped guard for that one render. EnviaEmailNfce writes
 * the DANFE layout's PDF itself. Both turn any rendering or writing failure into mail::ESMTPError
 * before the shared enviar fills the mail component and sends.
 */
#include "model/envia_email.h"

#include <exception>

#include "base/file_util.h"
#include "base/text.h"
#include "mail/pdv_mail.h"
#include "mail/smtp.h"
#include "platform/executable_path.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/pdv_sat_extrato_class.h"

namespace tarvik::model {
namespace {

// The component is given this name and EnviaEmail attaches PastaPDF / kNomePDF, so the two paths
// agree only while both use this constant.
constexpr char kNomePDF[] = "satcfe.pdf";
constexpr char kNomePDFNfce[] = "danfe-nfce.pdf";

// Renders to PDF for one export and puts the output switch back however it ends.
class ExportacaoPDF {
 public:
  // filtro_ is initialised from extrato.Filtro before the body overwrites it, because members
  // initialise in declaration order and extrato_ comes first.
  ExportacaoPDF(receipt::TPdvSATExtratoClass& extrato, const std::filesystem::path& pasta)
      : extrato_(extrato), filtro_(extrato.Filtro) {
    extrato_.Filtro = receipt::TPdvSATExtratoFiltro::fiPDF;
    extrato_.SetPathPDF(pasta.string());
    extrato_.SetNomeDocumento(kNomePDF);
  }
  // Also runs during stack unwinding, so a throwing ImprimirExtrato still leaves the component's
  // previous filter in place.
  ~ExportacaoPDF() { extrato_.Filtro = filtro_; }
  // Copying is deleted so the saved filter is restored exactly once.
  ExportacaoPDF(const ExportacaoPDF&) = delete;
  ExportacaoPDF& operator=(const ExportacaoPDF&) = delete;

 private:
  receipt::TPdvSATExtratoClass& extrato_;
  receipt::TPdvSATExtratoFiltro filtro_;
};

}  // namespace

std::filesystem::path PastaPDFEmail() {
  return platform::ExecutablePath().parent_path() / "Vendas";
}

std::string DestinatarioEmail(const std::string& OBSERV3) {
  return base::LowerCase(base::Trim(OBSERV3));
}

namespace {

// The mail of `cupom` with the PDF `pdf` and the document's file attached.
void enviar(mail::TPdvMail& PdvMail1, const TEmpresaEmail& empresa, const TCupomEmail& cupom,
            bool verificar_certificado, const std::string& assunto, const std::string& corpo,
            const std::filesystem::path& pdf) {
  // Cleared first, so nothing set for an earlier mail on the same component carries into this one.
  PdvMail1.Clear();
  const std::string login = base::Trim(empresa.EMAIL_LOGIN);
  PdvMail1.From = login;
  PdvMail1.FromName = empresa.FANTASIA;
  PdvMail1.Host = base::Trim(empresa.EMAIL_SMTP);
  PdvMail1.Port = base::Trim(empresa.EMAIL_PORTA);
  PdvMail1.Username = login;
  PdvMail1.Password = empresa.EMAIL_SENHA;
  // Only exactly "S" after trimming turns the option on; "s" or "SIM" leave it off.
  PdvMail1.SetSSL = base::Trim(empresa.EMAIL_SSL) == "S";
  PdvMail1.SetTLS = base::Trim(empresa.EMAIL_TLS) == "S";
  PdvMail1.VerificarCertificado = verificar_certificado;
  PdvMail1.AddAddress(DestinatarioEmail(cupom.OBSERV3));
  // The sender's login also gets a blind copy of each mail.
  PdvMail1.AddBCC(login);
  // For CODMOV 1234 the subject ends in "PEDIDO N° 1234".
  PdvMail1.Subject = assunto + std::to_string(cupom.CODMOV);
  PdvMail1.IsHTML = true;
  PdvMail1.Body = corpo;
  PdvMail1.AddAttachment(pdf);
  PdvMail1.AddAttachment(cupom.ArquivoXML);
  PdvMail1.Send();
}

}  // namespace

void EnviaEmail(mail::TPdvMail& PdvMail1, receipt::TPdvSATExtratoClass& PdvSATExtrato1,
                const cfe::TCFe& cfe, const TEmpresaEmail& empresa, const TCupomEmail& cupom,
                bool verificar_certificado) {
  // A receipt that cannot be rendered is the mail's failure: as the component's own
  // kind the issue workflow would take it for a step to go past.
  try {
    // The guard lives inside the try, so the filter is already restored when the exception is
    // converted below.
    ExportacaoPDF exportacao(PdvSATExtrato1, cupom.PastaPDF);
    PdvSATExtrato1.ImprimirExtrato(&cfe);
  } catch (const std::exception& erro) {
    throw mail::ESMTPError(erro.what());
  }
  enviar(PdvMail1, empresa, cupom, verificar_certificado, "Cupom Fiscal - PEDIDO N° ",
         "<h4>Emissão do cupom fiscal referente a venda em anexo.</h4>", cupom.PastaPDF / kNomePDF);
}

void EnviaEmailNfce(mail::TPdvMail& PdvMail1, const receipt::TDanfeNFCeLayout& layout,
                    const receipt::TDanfeNFCe& danfe, const TEmpresaEmail& empresa,
                    const TCupomEmail& cupom, bool verificar_certificado) {
  // Computed once, so the file written and the file attached are the same path.
  const std::filesystem::path pdf = cupom.PastaPDF / kNomePDFNfce;
  try {
    // create_directories does not fail when the folder already exists, so this only matters on the
    // first sale.
    std::filesystem::create_directories(cupom.PastaPDF);
    base::WriteFileForDisplay(pdf, layout.GerarPDF(danfe));
  } catch (const std::exception& erro) {
    throw mail::ESMTPError(erro.what());
  }
  enviar(PdvMail1, empresa, cupom, verificar_certificado, "NFC-e - PEDIDO N° ",
         "<h4>Emissão da NFC-e referente a venda em anexo.</h4>", pdf);
}

}  // namespace tarvik::model
