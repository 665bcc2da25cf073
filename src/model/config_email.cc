/*
 * Reads the support mail account from [Suporte] and the certificate switch from [Email] into a
 * TConfigEmail. Each key falls back to its own default when it is absent.
 */
#include "model/config_email.h"

#include "base/text.h"
#include "base/ini_file.h"

namespace tarvik::model {

TConfigEmail LerConfigEmail(const base::IniFile& ini) {
  TConfigEmail config;
  config.Suporte.Host = ini.ReadString("Suporte", "Host", "");
  config.Suporte.Port = ini.ReadString("Suporte", "Port", "587");
  config.Suporte.User_name = ini.ReadString("Suporte", "User_name", "");
  config.Suporte.Password = ini.ReadString("Suporte", "Password", "");
  config.Suporte.Destinatario = ini.ReadString("Suporte", "Destinatario", "");
  config.Suporte.Copia = ini.ReadString("Suporte", "Copia", "");
  // Only a trimmed "N", in either case, turns the check off. A blank value, "n " or anything else
  // leaves it true.
  config.VerificarCertificado =
      !base::SameText(base::Trim(ini.ReadString("Email", "VerificarCertificado", "S")), "N");
  return config;
}

}  // namespace tarvik::model
