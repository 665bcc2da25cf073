// Any text a SAT library may answer. The shared fields and the status reading end in
// parsed codes or the list's index error; the answer taken as a command's answer
// (the returned sale or cancellation in Base64, for 06000 and 07000) ends in loaded
// coupons or in the SAT error, the list's index error or a conversion error of the
// coupon. Anything else (another exception, a crash, a leak, undefined behaviour) is
// a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "sat/erro.h"
#include "sat/pdv_sat.h"
#include "sat/rede.h"
#include "sat/resposta.h"
#include "sat/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik::sat;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  TPdvSATResposta resposta;
  resposta.SetRetornoStr(answer);
  if (resposta.RetornoStr() != answer) __builtin_trap();
  TPdvSATStatus status;
  TPdvSATRede rede;
  try {
    LerStatus(resposta, status, rede);
  } catch (const std::out_of_range&) {
  }
  TPdvSAT sat;  // saves no file: SalvarCFe and SalvarCFeCanc are off by default
  try {
    sat.CarregarResposta(answer);
  } catch (const EPdvSATErro&) {
  } catch (const std::out_of_range&) {
  } catch (const tarvik::base::EConvertError&) {
  }
  if (sat.Resposta().codigoDeRetorno() != resposta.codigoDeRetorno()) __builtin_trap();
  return 0;
}
