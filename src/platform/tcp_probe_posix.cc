/*
 * Parses the dotted IPv4 text, makes a close-on-exec TCP socket, and reports whether a blocking
 * connect succeeds. The socket is closed either way.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/tcp_probe.h"

namespace tarvik::platform {

bool TcpPortAnswers(const std::string& ipv4_address, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is cut to 16 bits, so 70000 would become 4464.
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Text that is not a dotted IPv4 address, such as a host name, gives false without any connect.
  if (inet_pton(AF_INET, ipv4_address.c_str(), &address.sin_addr) != 1) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return answers;
}

}  // namespace tarvik::platform
