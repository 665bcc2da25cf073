#include "service/config_servidor.h"

#include "base/ini_file.h"
#include "base/number_parse.h"

namespace tarvik::service {

HttpServerOptions LerConfigServidor(const base::IniFile& ini) {
  HttpServerOptions options;
  auto ler = [&](const char* chave, int& valor) {
    const int lido = base::StrToIntDef(ini.ReadString("Servidor", chave, ""), 0);
    if (lido > 0) valor = lido;
  };
  ler("MaxConexoes", options.MaxConnections);
  ler("TempoOcioso", options.IdleTimeoutSeconds);
  ler("TempoRequisicao", options.RequestDeadlineSeconds);
  return options;
}

}  // namespace tarvik::service
