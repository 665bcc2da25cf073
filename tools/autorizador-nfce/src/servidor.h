// The HTTPS listener on 127.0.0.1: mutual TLS (TLS 1.2 or later, client certificate
// required and chained to [Servidor] AC), one route per web service at São Paulo's path,
// SOAP 1.2 in and out, and the faults that act on the connection (delay, dropped answer).
#pragma once

#include <filesystem>
#include <memory>
#include <thread>

#include "autoridade.h"

namespace httplib {
class SSLServer;
}

namespace autorizador {

class TServidor {
 public:
  TServidor(std::filesystem::path ini, TAutoridade& autoridade);
  ~TServidor();

  // Binds and starts serving on a thread; false (with a message on stderr) when the
  // certificate files do not load or the port is taken.
  bool Iniciar(const TConfiguracao& c);
  void Parar();
  bool Ativo() const { return static_cast<bool>(servidor_); }

 private:
  std::filesystem::path ini_;
  TAutoridade& autoridade_;
  std::unique_ptr<httplib::SSLServer> servidor_;
  std::thread linha_;
  bool avisou_porta_ = false;
};

}  // namespace autorizador
