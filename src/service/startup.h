// The process from its start until the server listens.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "service/http_server.h"
#include "service/sat_controller.h"

namespace tarvik::service {

struct StartupOptions {
  int Port = 9000;
  std::string Host = "0.0.0.0";
  std::string ProbeAddress = "127.0.0.1";
  // The hand-over of a self-update: the old process is still ending.
  std::chrono::milliseconds Pause{7000};
  HttpServerOptions Servidor;
};

// Whether the service's port already answers on this machine.
bool RetornaPortaEmUso(const StartupOptions& options);

// Registers the routes, probes the port (pausing once when taken) and listens until the
// server ends. When listening fails: writes the error to `console`, waits for one line
// of `input` and returns 1.
int RunService(const ServiceContext& context, const StartupOptions& options,
               std::istream& input, std::ostream& console);

}  // namespace tarvik::service
