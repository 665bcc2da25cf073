#include "service/startup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <thread>

#include "journal/recuperador.h"
#include "platform/tcp_probe.h"
#include "platform/termination_watch.h"

namespace tarvik::service {

bool RetornaPortaEmUso(const StartupOptions& options) {
  return platform::TcpPortAnswers(options.ProbeAddress, options.Port);
}

int RunService(const ServiceContext& context, const StartupOptions& options, std::istream& input,
               std::ostream& console) {
  HttpServer server(options.Servidor);
  std::atomic<bool> serving{false};
  // Ctrl+C or a service manager's stop: a listening server ends its current requests
  // and returns; before or after listening there is nothing to finish.
  platform::TerminationWatch watch([&](int signal) {
    if (serving) return server.Stop();
    std::fflush(nullptr);
    std::_Exit(128 + signal);
  });
  Registry(server, context);
  if (RetornaPortaEmUso(options)) std::this_thread::sleep_for(options.Pause);
  if (server.Bind(options.Host, options.Port)) {
    serving = true;
    // Coupons left unrecorded by an earlier run are settled while the server answers.
    std::unique_ptr<journal::TRecuperador> recuperador;
    if (context.Diario)
      recuperador = std::make_unique<journal::TRecuperador>(
          [&context] { RecuperarEmissoes(context); }, context.IntervaloRecuperacao);
    server.Serve();
    return 0;
  }
  console << server.ListenError() << std::endl;
  std::string line;
  std::getline(input, line);
  return 1;
}

}  // namespace tarvik::service
