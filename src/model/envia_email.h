// EnviaEmail: the customer's mail of an accepted sale, with the receipt as a PDF and
// the coupon's XML file attached, through the company's own SMTP account.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvik::cfe {
class TCFe;
}
namespace tarvik::mail {
class TPdvMail;
}
namespace tarvik::receipt {
class TDanfeNFCeLayout;
class TPdvSATExtratoClass;
struct TDanfeNFCe;
}  // namespace tarvik::receipt

namespace tarvik::model {

// The company row's trade name and mail account (EMPRESA).
struct TEmpresaEmail {
  std::string FANTASIA;
  std::string EMAIL_LOGIN;  // sender address, SMTP user and blind copy
  std::string EMAIL_SENHA;
  std::string EMAIL_SMTP;
  std::string EMAIL_PORTA;
  std::string EMAIL_SSL;  // "S": implicit TLS
  std::string EMAIL_TLS;  // "S": STARTTLS, required
};

// What the mail carries of the sale.
struct TCupomEmail {
  int32_t CODMOV = 0;
  std::string OBSERV3;               // the customer's address as the sale row has it
  std::filesystem::path PastaPDF;    // local folder that receives "satcfe.pdf"
  std::filesystem::path ArquivoXML;  // the coupon's file, as a local path
};

// The local folder of the receipt PDF: "Vendas" beside the running executable.
std::filesystem::path PastaPDFEmail();

// The recipient of OBSERV3: trimmed and in lower case.
std::string DestinatarioEmail(const std::string& OBSERV3);

// Renders `cfe` through the receipt component to PastaPDF/"satcfe.pdf" (written whole;
// the component's output switch is restored afterwards, also on failure) and mails it
// with ArquivoXML to the customer, blind copy to the sender, subject "Cupom Fiscal -
// PEDIDO N° " and the sale code. `verificar_certificado` is [Email]
// VerificarCertificado. Every failure reaches the caller, none as the component pack's
// kind: a PDF that cannot be rendered or written raises mail::ESMTPError with the
// receipt's own text, an unreadable attachment base::EFileError, and the SMTP
// dialogue (also an address that is not one mailbox) ESMTPError.
void EnviaEmail(mail::TPdvMail& PdvMail1, receipt::TPdvSATExtratoClass& PdvSATExtrato1,
                const cfe::TCFe& cfe, const TEmpresaEmail& empresa, const TCupomEmail& cupom,
                bool verificar_certificado);

// The same for an NFC-e: the DANFE `danfe` rendered by `layout` to
// PastaPDF/"danfe-nfce.pdf", subject "NFC-e - PEDIDO N° " and the sale code.
void EnviaEmailNfce(mail::TPdvMail& PdvMail1, const receipt::TDanfeNFCeLayout& layout,
                    const receipt::TDanfeNFCe& danfe, const TEmpresaEmail& empresa,
                    const TCupomEmail& cupom, bool verificar_certificado);

}  // namespace tarvik::model
