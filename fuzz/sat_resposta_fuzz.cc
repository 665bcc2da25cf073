// Any text a SAT library may answer: the shared fields and the status reading must
// end in parsed codes or the list's index error, never in a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sat/pdv_sat_rede.h"
#include "sat/pdv_sat_resposta.h"
#include "sat/pdv_sat_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik::sat;
  TPdvSATResposta resposta;
  resposta.SetRetornoStr(std::string(reinterpret_cast<const char*>(data), size));
  TPdvSATStatus status;
  TPdvSATRede rede;
  try {
    LerStatus(resposta, status, rede);
  } catch (const std::out_of_range&) {
  }
  return 0;
}
