// A server's TCP sockets: the one that listens, and a connection it accepted as another
// thread sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace tarvik::platform {

// A socket as the system numbers it (a descriptor on POSIX).
using SocketHandle = std::intptr_t;

class ListenSocket {
 public:
  // Listens on the IPv4 address `host` at `port` (0 picks a free one) with a queue of
  // `backlog` connections. The port is this process's alone: another process that
  // listens there makes this fail. Null and the system's reason in `error` on failure.
  static std::unique_ptr<ListenSocket> Open(const std::string& host, int port, int backlog,
                                            std::error_code& error);

  ~ListenSocket();  // closes the socket
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;

  SocketHandle Handle() const { return handle_; }
  int Port() const { return port_; }

 private:
  ListenSocket(SocketHandle handle, int port) : handle_(handle), port_(port) {}
  SocketHandle handle_;
  int port_;
};

// An accepted connection's socket, which another thread may cut short. The server may
// close the socket meanwhile and the system give its number to another client, so the
// peer it had when taken is kept and checked.
class ConnectionSocket {
 public:
  explicit ConnectionSocket(SocketHandle handle);

  // Shuts the socket down both ways, and its server sees a client that went away;
  // nothing when the socket's peer is no longer the one it had when taken.
  void ShutDown() const;

 private:
  SocketHandle handle_;
  std::string peer_;  // the peer's address as the system gives it; empty when unknown
};

}  // namespace tarvik::platform
