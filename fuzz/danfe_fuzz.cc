// Any bytes as an NFC-e file, laid out and rendered as the DANFE's ESC/POS job in memory:
// the NFC-e reader refuses the bytes (EConvertError), the DANFE refuses the note
// (EPdvException: another model, no access key, no QR code or one too long to encode),
// or a job comes out. Anything else (another exception, a crash, a leak, undefined
// behaviour, a hang) is a finding. The roll and options come from the input's length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "receipt/danfe_nfce.h"
#include "receipt/danfe_nfce_layout.h"
#include "receipt/danfe_nfce_nfe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  receipt::TDanfeNFCe danfe;
  try {
    danfe = receipt::LerDanfeNFCe(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const base::EConvertError&) {
    return 0;
  } catch (const base::EPdvException&) {
    return 0;
  }
  receipt::TDanfeNFCeLayout layout;
  layout.LarguraBobina =
      size & 1 ? receipt::TDanfeNFCeLayout::kBobina58mm : receipt::TDanfeNFCeLayout::kBobina80mm;
  layout.ImprimeQRCodeLateral = size & 2;
  layout.ImprimeDescAcrescItem = size & 4;
  try {
    const std::string job = layout.GerarEscPos(danfe, 203);
    if (job.empty()) __builtin_trap();
  } catch (const base::EPdvException&) {
  }
  return 0;
}
