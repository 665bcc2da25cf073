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
  // keeps it on.
  bool VerificarCertificado = true;
};

TConfigEmail LerConfigEmail(const base::IniFile& ini);

}  // namespace tarvik::model
