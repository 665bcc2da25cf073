// What clients can hold of the HTTP server ([Servidor] section of DudezeRuduz.ini).
#pragma once

#include <filesystem>

#include "service/http_server.h"

namespace tarvik::service {

// [Servidor] MaxConexoes (connections at once), TempoOcioso (seconds a client may stay
// silent) and TempoRequisicao (seconds a request may take to arrive whole); a missing,
// unreadable or non-positive value keeps the default.
HttpServerOptions LerConfigServidor(const std::filesystem::path& pasta);

}  // namespace tarvik::service
