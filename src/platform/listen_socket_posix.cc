/*
 * Gives ListenSocket and ConnectionSocket their POSIX sockets. Open parses a numeric IPv4 address,
 * binds, listens and reads back the port the kernel assigned. ConnectionSocket stores its peer's
 * raw address when it is built, and ShutDown reads the peer again and only cuts the connection
 * when the two match.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/listen_socket.h"

namespace tarvik::platform {
namespace {

// The address of the peer of `fd`; empty when it has none.
std::string peer_of(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  // The raw sockaddr bytes, up to the length the system reports, serve as the peer's identity;
  // they are never converted to text.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  return std::string(reinterpret_cast<const char*>(&peer), size);
}

}  // namespace

std::unique_ptr<ListenSocket> ListenSocket::Open(const std::string& host, int port, int backlog,
                                                 std::error_code& error) {
  error.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // inet_pton accepts only numeric IPv4, so a name such as "localhost" fails here with
  // invalid_argument.
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Exclusive use of the port (no SO_REUSEPORT): a second process must fail to listen.
  int yes = 1;
  // Any failing step stops the chain. A port that is already listened on fails at bind or listen
  // with EADDRINUSE, which the test matches as address_in_use.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, backlog) != 0) {
    // errno is read before close, which may overwrite it.
    error = std::error_code(errno, std::system_category());
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  socklen_t size = sizeof(address);
  // When port 0 was asked for, this returns the port chosen at bind, in network byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return std::unique_ptr<ListenSocket>(new ListenSocket(fd, ntohs(address.sin_port)));
}

ListenSocket::~ListenSocket() { ::close(static_cast<int>(handle_)); }

ConnectionSocket::ConnectionSocket(SocketHandle handle)
    : handle_(handle), peer_(peer_of(static_cast<int>(handle))) {}

void ConnectionSocket::ShutDown() const {
  const int fd = static_cast<int>(handle_);
  // If the descriptor now has another client, or no peer, the bytes differ and the socket is left
  // alone.
  if (peer_of(fd) == peer_) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace tarvik::platform
