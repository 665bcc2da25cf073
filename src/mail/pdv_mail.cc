/*
 * Implements TPdvMail. Recipients, blind copies and attachments pile up in private lists until
 * Clear. Compor passes them with the public fields to ComporMensagem, where only to_ becomes
 * header recipients. Send checks the sender and each address, builds an envelope of to_ followed
 * by bcc_, and chooses the security mode. It then hands the composed bytes to EnviarSMTP with
 * Attempts and RetryPause.
 */
#include "mail/pdv_mail.h"

#include "mail/endereco_email.h"
#include "mail/mensagem.h"

namespace tarvik::mail {
namespace {

// The address as it may appear in an error text: control characters shown as "?".
std::string Visivel(const std::string& address) {
  std::string out = address;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

void ExigirEndereco(const std::string& address) {
  if (!EnderecoEmailValido(address))
    throw ESMTPError("SMTP Error: Endereço de e-mail inválido: " + Visivel(address));
}

}  // namespace

void TPdvMail::AddAddress(const std::string& email) { to_.push_back(email); }
void TPdvMail::AddBCC(const std::string& email) { bcc_.push_back(email); }
void TPdvMail::AddAttachment(const std::filesystem::path& file) { anexos_.push_back(file); }

void TPdvMail::Clear() {
  to_.clear();
  bcc_.clear();
  anexos_.clear();
}

std::string TPdvMail::Compor() const {
  return ComporMensagem({From, FromName, to_, Subject, Body, IsHTML, anexos_});
}

void TPdvMail::Send() const {
  ExigirEndereco(From);
  TEnvelope envelope{From, {}};
  // Every address is checked before anything is composed or sent, so a bad blind copy stops the
  // whole send.
  for (const auto* list : {&to_, &bcc_})
    for (const std::string& address : *list) {
      ExigirEndereco(address);
      envelope.RcptTo.push_back(address);
    }
  if (envelope.RcptTo.empty()) throw ESMTPError("SMTP Error: nenhum destinatário");

  TServidorSMTP servidor{
      Host, Port, Username, Password, TSeguranca::segSTARTTLSSeOferecido, VerificarCertificado};
  // SetSSL takes precedence when both flags are set. With neither set, the STARTTLS-if-offered
  // default from the initializer stays.
  if (SetSSL)
    servidor.Seguranca = TSeguranca::segTLSImplicito;
  else if (SetTLS)
    servidor.Seguranca = TSeguranca::segSTARTTLS;
  EnviarSMTP(servidor, envelope, Compor(), Attempts, RetryPause);
}

}  // namespace tarvik::mail
