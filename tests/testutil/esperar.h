// Waiting in tests for what another process does in its own time.
#pragma once

#include <chrono>
#include <thread>

namespace tarvik::testutil {

// Polls `condicao` until it holds or `limite` passes; whether it held.
template <typename Condicao>
bool EsperarAte(Condicao&& condicao, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    if (condicao()) return true;
    if (std::chrono::steady_clock::now() >= fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace tarvik::testutil
