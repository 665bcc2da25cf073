// The driver of a device model: the library loaded into this process, or into a
// worker process.
#pragma once

#include <memory>
#include <optional>

#include "sat/config_processo.h"
#include "sat/driver.h"

namespace tarvik::sat {

// With `processo`, a model that loads a library gets the worker's driver with those
// settings; without, the in-process one. A model without a library (satNenhum, and
// mfe_Integrador_XML, which has none in this system) gets the base driver.
std::unique_ptr<TPdvSATClass> CriarDriverSAT(
    TPdvSATModelo modelo, std::optional<TPdvSATProcessoConfig> processo = std::nullopt);

}  // namespace tarvik::sat
