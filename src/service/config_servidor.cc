#include "service/config_servidor.h"

#include <exception>
#include <optional>

#include "base/ini_file.h"
#include "base/number_parse.h"

namespace tarvik::service {

HttpServerOptions LerConfigServidor(const std::filesystem::path& pasta) {
  HttpServerOptions options;
  std::optional<base::IniFile> ini;
  try {
    ini = base::IniFile::Load(pasta / "DudezeRuduz.ini");
  } catch (const std::exception&) {
  }
  if (!ini) return options;
  auto ler = [&](const char* chave, int& valor) {
    const int lido = base::StrToIntDef(ini->ReadString("Servidor", chave, ""), 0);
    if (lido > 0) valor = lido;
  };
  ler("MaxConexoes", options.MaxConnections);
  ler("TempoOcioso", options.IdleTimeoutSeconds);
  ler("TempoRequisicao", options.RequestDeadlineSeconds);
  return options;
}

}  // namespace tarvik::service
