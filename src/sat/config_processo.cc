/*
 * Finds the worker program, by default one placed beside the running executable.
 */
#include "sat/config_processo.h"

#include "platform/executable_path.h"

namespace tarvik::sat {

std::filesystem::path TPdvSATProcessoConfig::ProgramaProcesso() const {
  if (!Programa.empty()) return Programa;
  return platform::ExecutablePath().parent_path() / "tarvik-sat-worker";
}

}  // namespace tarvik::sat
