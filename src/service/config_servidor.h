// What clients can hold of the HTTP server, from the [Servidor] settings.
#pragma once

#include "model/configuracao.h"
#include "service/http_server.h"

namespace tarvik::service {

// MaxConexoes (connections at once), TempoOcioso (seconds a client may stay silent) and
// TempoRequisicao (seconds a request may take to arrive whole); 0 keeps the default.
HttpServerOptions OpcoesDoServidor(const model::TConfigServidor& servidor);

}  // namespace tarvik::service
