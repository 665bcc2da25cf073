// Any bytes as a coupon file, laid out and rendered as the receipt's ESC/POS job in
// memory: the CF-e reader refuses the bytes (EConvertError) or the layout refuses the
// coupon (EPdvException: no access key), or a job comes out. Anything else (another
// exception, a crash, a leak, undefined behaviour, a hang) is a finding. The print
// options come from the input's length, so that every combination gets laid out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "cfe/cfe.h"
#include "receipt/pdv_sat_extrato_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvik::cfe::TCFe cfe;
  try {
    cfe.SetXMLString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const tarvik::base::EConvertError&) {
    return 0;
  }
  tarvik::receipt::TPdvSATExtratoLayout extrato;
  extrato.MsgAppQRCode = tarvik::receipt::TPdvSATExtratoClass::MensagemAppQRCode(cfe.ide.cUF);
  extrato.ImprimeCodigoEan = size & 1;
  extrato.ImprimeCPFNaoInformado = size & 2;
  extrato.ImprimeDescAcrescItem = size & 4;
  extrato.ImprimeMsgOlhoNoImposto = size & 8;
  extrato.ImprimeQRCode = size & 16;
  if (size & 32) extrato.CasasDecimais.Formato = tarvik::receipt::TDetFormato::tdetMascara;
  try {
    const std::string job = extrato.GerarEscPos(cfe, 203);
    if (job.empty()) __builtin_trap();
  } catch (const tarvik::base::EPdvException&) {
  }
  return 0;
}
