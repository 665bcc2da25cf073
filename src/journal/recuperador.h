// TRecuperador runs the settling of open journal entries in the background: once at
// once, then every `intervalo` until it is destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvik::journal {

class TRecuperador {
 public:
  // `rodada` must not raise; it runs on the recuperador's own thread.
  TRecuperador(std::function<void()> rodada, std::chrono::milliseconds intervalo);
  // Waits for a running round to end.
  ~TRecuperador();
  TRecuperador(const TRecuperador&) = delete;
  TRecuperador& operator=(const TRecuperador&) = delete;

 private:
  void Executar();

  std::function<void()> rodada_;
  std::chrono::milliseconds intervalo_;
  std::mutex trava_;
  std::condition_variable aviso_;
  bool parar_ = false;
  std::thread thread_;  // last: starts once the rest is set
};

}  // namespace tarvik::journal
