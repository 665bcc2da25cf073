// A TCP relay on loopback between a client and a server, which a test can cut: the
// way to take a real server away from the service under test while other tests keep
// using it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::testutil {

class TcpRelay {
 public:
  // Listens on 127.0.0.1 (a free port) and relays every connection to host:port.
  TcpRelay(const std::string& host, int port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int Port() const { return port_; }
  // Breaks every relayed connection and closes new ones at once, as a server that
  // went down; Religar relays again.
  void Cortar();
  void Religar();

 private:
  void Aceitar();
  void Repassar(int de, int para);

  std::string host_;
  int destino_;
  int escuta_ = -1;
  int port_ = 0;
  std::atomic<bool> cortado_{false};
  std::atomic<bool> parar_{false};
  std::mutex trava_;
  std::vector<int> conexoes_;
  std::vector<std::thread> threads_;
  std::thread aceitador_;
};

}  // namespace tarvik::testutil
