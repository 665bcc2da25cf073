/*
 * Runs rodada_ on its own thread, once at start and then after each intervalo_. The destructor
 * sets parar_ under the lock and wakes the wait, so the thread stops without sleeping out the
 * interval.
 */
#include "journal/recuperador.h"

namespace tarvik::journal {

TRecuperador::TRecuperador(std::function<void()> rodada, std::chrono::milliseconds intervalo)
    : rodada_(std::move(rodada)), intervalo_(intervalo), thread_([this] { Executar(); }) {}

TRecuperador::~TRecuperador() {
  {
    std::lock_guard<std::mutex> trava(trava_);
    parar_ = true;
  }
  aviso_.notify_all();
  thread_.join();
}

void TRecuperador::Executar() {
  std::unique_lock<std::mutex> trava(trava_);
  while (!parar_) {
    trava.unlock();
    rodada_();
    trava.lock();
    // The predicate is checked before waiting, so a stop requested during a round ends the loop at
    // once.
    aviso_.wait_for(trava, intervalo_, [this] { return parar_; });
  }
}

}  // namespace tarvik::journal
