/*
 * Takes the installation's SAT lock without waiting if it is free, else announces the wait on
 * stderr and blocks.
 */
#include "tool/dispositivo.h"

#include <cstdio>

namespace tarvik::tool {

std::unique_lock<model::TTravaSAT> TomarDispositivo(model::TTravaSAT& trava) {
  std::unique_lock<model::TTravaSAT> dispositivo(trava, std::try_to_lock);
  if (!dispositivo.owns_lock()) {
    std::fprintf(stderr,
                 "O SAT está em uso (uma emissão do serviço ou outro comando); "
                 "aguardando...\n");
    // Flushed so the message appears before blocking.
    std::fflush(stderr);
    dispositivo.lock();
  }
  return dispositivo;
}

}  // namespace tarvik::tool
