#include "service/config_servidor.h"

#include "base/ini_file.h"
#include "base/number_parse.h"

namespace tarvik::service {

TConfigServidor LerConfigServidor(const base::IniFile& ini) {
  TConfigServidor config;
  auto ler = [&](const char* chave, int& valor, int maximo) {
    const int lido = base::StrToIntDef(ini.ReadString("Servidor", chave, ""), 0);
    if (lido > 0 && lido <= maximo) valor = lido;
  };
  constexpr int kSemLimite = 1 << 30;
  ler("Porta", config.Porta, 65535);
  ler("MaxConexoes", config.Opcoes.MaxConnections, kSemLimite);
  ler("TempoOcioso", config.Opcoes.IdleTimeoutSeconds, kSemLimite);
  ler("TempoRequisicao", config.Opcoes.RequestDeadlineSeconds, kSemLimite);
  return config;
}

}  // namespace tarvik::service
