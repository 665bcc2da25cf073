/*
 * Picks the driver for a model. It gives the base driver when the model loads no library, the
 * worker-process driver when worker settings are given, and the in-process one otherwise.
 */
#include "sat/fabrica_driver.h"

#include <utility>

#include "sat/driver_dinamico.h"
#include "sat/driver_processo.h"

namespace tarvik::sat {

std::unique_ptr<TPdvSATClass> CriarDriverSAT(TPdvSATModelo modelo,
                                             std::optional<TPdvSATProcessoConfig> processo) {
  if (!CarregaBiblioteca(modelo)) return std::make_unique<TPdvSATClass>();
  if (processo) return std::make_unique<TPdvSATProcesso>(modelo, std::move(*processo));
  return std::make_unique<TPdvSATDinamico>(modelo);
}

}  // namespace tarvik::sat
