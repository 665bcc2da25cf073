/*
 * Relays TCP from a free loopback port to host:port so a test can sever the link. The constructor
 * starts an accepting thread. Each accepted client gets its own upstream socket and two copying
 * threads, one per direction. Cortar and the destructor share the mutex-guarded socket list with
 * that thread. The destructor calls Cortar so that every copying thread wakes before it is joined.
 */
#include "testutil/tcp_relay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvik::testutil {
namespace {

// Only the first IPv4 result is tried; any failure gives -1, and the list is freed either way.
int conectar(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &lista) != 0) return -1;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0 && connect(fd, lista->ai_addr, lista->ai_addrlen) != 0) {
    close(fd);
    fd = -1;
  }
  freeaddrinfo(lista);
  return fd;
}

}  // namespace

TcpRelay::TcpRelay(const std::string& host, int port) : host_(host), destino_(port) {
  escuta_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
  // back into port_.
  if (escuta_ < 0 || bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
      listen(escuta_, 64) != 0 ||
      getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
    throw std::runtime_error("TcpRelay: não foi possível escutar");
  port_ = ntohs(endereco.sin_port);
  aceitador_ = std::thread([this] { Aceitar(); });
}

TcpRelay::~TcpRelay() {
  parar_ = true;
  Cortar();
  aceitador_.join();
  for (std::thread& t : threads_) t.join();
  // Sockets are closed only here, after the joins, so a number that Cortar shuts down is never
  // reused by another open while copying threads still run.
  for (int fd : conexoes_) close(fd);
  close(escuta_);
}

void TcpRelay::Cortar() {
  cortado_ = true;
  std::lock_guard<std::mutex> trava(trava_);
  for (int fd : conexoes_) shutdown(fd, SHUT_RDWR);
}

void TcpRelay::Religar() { cortado_ = false; }

void TcpRelay::Aceitar() {
  while (!parar_) {
    pollfd p{escuta_, POLLIN, 0};
    // The 100 ms timeout lets the loop notice parar_ even when no connection arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    int cliente = accept(escuta_, nullptr, nullptr);
    if (cliente < 0) continue;
    int servidor = cortado_ ? -1 : conectar(host_, destino_);
    if (servidor < 0) {
      close(cliente);
      continue;
    }
    std::lock_guard<std::mutex> trava(trava_);
    conexoes_.push_back(cliente);
    conexoes_.push_back(servidor);
    threads_.emplace_back([this, cliente, servidor] { Repassar(cliente, servidor); });
    threads_.emplace_back([this, cliente, servidor] { Repassar(servidor, cliente); });
  }
}

void TcpRelay::Repassar(int de, int para) {
  char buffer[16384];
  for (;;) {
    ssize_t n = read(de, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t feito = 0; feito < n;) {
      ssize_t m = send(para, buffer + feito, static_cast<size_t>(n - feito), MSG_NOSIGNAL);
      if (m <= 0) {
        // Shutting the source down also makes the opposite thread's send fail, so both directions
        // end.
        shutdown(de, SHUT_RDWR);
        return;
      }
      feito += m;
    }
  }
  // At end of input, shutting the destination makes the opposite thread's read return 0.
  shutdown(para, SHUT_RDWR);
}

}  // namespace tarvik::testutil
