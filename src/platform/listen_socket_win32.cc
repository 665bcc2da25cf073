/*
 * Gives ListenSocket and ConnectionSocket their Winsock sockets, behaving as on POSIX. Open starts
 * Winsock, parses a numeric IPv4 address, binds with exclusive address use and listens; a taken
 * port is reported as address_in_use. ConnectionSocket records its peer's raw address, and
 * ShutDown compares it again before shutting both directions.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/listen_socket.h"
#include "platform/winsock_win32.h"

namespace tarvik::platform {
namespace {

std::string peer_of(SOCKET s) {
  sockaddr_storage peer{};
  int size = sizeof(peer);
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "";
  return std::string(reinterpret_cast<const char*>(&peer), static_cast<size_t>(size));
}

}  // namespace

std::unique_ptr<ListenSocket> ListenSocket::Open(const std::string& host, int port, int backlog,
                                                 std::error_code& error) {
  // Called first, before inet_pton and every other Winsock call in this function.
  EnsureWinsock();
  error.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the listening socket.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  // Exclusive use of the port: on Windows SO_REUSEADDR would let another process take
  // it too, SO_EXCLUSIVEADDRUSE keeps it this process's alone.
  BOOL yes = TRUE;
  if (s == INVALID_SOCKET ||
      setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                 sizeof(yes)) != 0 ||
      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(s, backlog) != 0) {
    // Read before closesocket, which may change the last error.
    const int code = WSAGetLastError();
    // The port taken is the one failure callers tell apart, as on Linux.
    error = code == WSAEADDRINUSE ? std::make_error_code(std::errc::address_in_use)
                                  : std::error_code(code, std::system_category());
    if (s != INVALID_SOCKET) closesocket(s);
    return nullptr;
  }
  int size = sizeof(address);
  // Reads back the port assigned when 0 was asked for.
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  return std::unique_ptr<ListenSocket>(
      new ListenSocket(static_cast<SocketHandle>(s), ntohs(address.sin_port)));
}

ListenSocket::~ListenSocket() { closesocket(static_cast<SOCKET>(handle_)); }

ConnectionSocket::ConnectionSocket(SocketHandle handle)
    : handle_(handle), peer_(peer_of(static_cast<SOCKET>(handle))) {}

void ConnectionSocket::ShutDown() const {
  const auto s = static_cast<SOCKET>(handle_);
  // A reused socket number with another client gives different address bytes, and so does a socket
  // that has lost its peer; either way nothing is shut down.
  if (peer_of(s) == peer_) ::shutdown(s, SD_BOTH);
}

}  // namespace tarvik::platform
