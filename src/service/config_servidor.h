// What clients can hold of the HTTP server ([Servidor] section of DudezeRuduz.ini).
#pragma once

#include "service/http_server.h"

namespace tarvik::base {
class IniFile;
}

namespace tarvik::service {

// [Servidor] MaxConexoes (connections at once), TempoOcioso (seconds a client may stay
// silent) and TempoRequisicao (seconds a request may take to arrive whole); a missing
// or non-positive value keeps the default.
HttpServerOptions LerConfigServidor(const base::IniFile& ini);

}  // namespace tarvik::service
