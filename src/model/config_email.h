// The mail settings of DudezeRuduz.ini: the support account of the error reports
// ([Suporte]) and the certificate check of every SMTP server ([Email]).
#pragma once

#include <string>

namespace tarvik::base {
class IniFile;
}

namespace tarvik::model {

struct TSuporte {
  std::string Host;
  std::string Port = "587";
  std::string User_name;  // the account, also the sender address
  std::string Password;
  std::string Destinatario;
  std::string Copia;  // blind copy; empty: none
};

struct TConfigEmail {
  TSuporte Suporte;
  // [Email] VerificarCertificado: "N" (either case) turns the check of the SMTP
  // servers' certificates off, for a server with a private certificate; anything else
  // keeps it on. It applies where TLS is required (EMAIL_SSL or EMAIL_TLS "S"): STARTTLS
  // taken because the server offers it, as for the support account, is never checked.
  bool VerificarCertificado = true;
};

TConfigEmail LerConfigEmail(const base::IniFile& ini);

}  // namespace tarvik::model
