#include "service/startup.h"

#include <istream>
#include <ostream>
#include <thread>

#include "platform/tcp_probe.h"

namespace tarvik::service {

bool RetornaPortaEmUso(const StartupOptions& options) {
  return platform::TcpPortAnswers(options.ProbeAddress, options.Port);
}

int RunService(const ServiceContext& context, const StartupOptions& options,
               std::istream& input, std::ostream& console) {
  HttpServer server;
  Registry(server, context);
  if (RetornaPortaEmUso(options)) std::this_thread::sleep_for(options.Pause);
  if (server.Listen(options.Port, options.Host)) return 0;
  console << server.ListenError() << std::endl;
  std::string line;
  std::getline(input, line);
  return 1;
}

}  // namespace tarvik::service
