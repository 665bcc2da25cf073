/*
 * Does the same probe on Winsock. It starts Winsock first, parses the dotted IPv4 text, opens a
 * non-inheritable TCP socket, and reports whether a blocking connect succeeds; the socket is
 * closed either way.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_probe.h"
#include "platform/winsock_win32.h"

namespace tarvik::platform {

bool TcpPortAnswers(const std::string& ipv4_address, int port) {
  // Runs before inet_pton and the socket, which need Winsock started.
  EnsureWinsock();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Cut to u_short, so ports above 65535 wrap.
  address.sin_port = htons(static_cast<u_short>(port));
  if (inet_pton(AF_INET, ipv4_address.c_str(), &address.sin_addr) != 1) return false;
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  bool answers = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  closesocket(s);
  return answers;
}

}  // namespace tarvik::platform
