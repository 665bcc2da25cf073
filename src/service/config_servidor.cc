#include "service/config_servidor.h"

namespace tarvik::service {

HttpServerOptions OpcoesDoServidor(const model::TConfigServidor& servidor) {
  HttpServerOptions options;
  // A zero or negative setting keeps the default; TempoOcioso 0 leaves 15 seconds.
  auto usar = [](int valor, int& opcao) {
    if (valor > 0) opcao = valor;
  };
  usar(servidor.MaxConexoes, options.MaxConnections);
  usar(servidor.TempoOcioso, options.IdleTimeoutSeconds);
  usar(servidor.TempoRequisicao, options.RequestDeadlineSeconds);
  return options;
}

}  // namespace tarvik::service
