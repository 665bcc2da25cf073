// What clients can hold of the HTTP server ([Servidor] section of DudezeRuduz.ini).
#pragma once

#include "service/http_server.h"

namespace tarvik::base {
class IniFile;
}

namespace tarvik::service {

struct TConfigServidor {
  int Porta = 9000;  // TCP port on every IPv4 interface
  HttpServerOptions Opcoes;
};

// [Servidor] Porta (1 to 65535), MaxConexoes (connections at once), TempoOcioso (seconds
// a client may stay silent) and TempoRequisicao (seconds a request may take to arrive
// whole); a missing or out-of-range value keeps the default.
TConfigServidor LerConfigServidor(const base::IniFile& ini);

}  // namespace tarvik::service
