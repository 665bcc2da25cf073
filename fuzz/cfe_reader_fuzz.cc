// The CF-e reader on arbitrary bytes: it may raise only the conversion errors of
// malformed dates, times and item numbers; anything else (another exception, a
// crash, a leak, undefined behaviour) is a finding. What it reads is written back
// and read again to exercise the writer on whatever the reader accepted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "cfe/cfe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  tarvik::cfe::TCFe cfe;
  try {
    cfe.SetXMLString(bytes);
  } catch (const tarvik::base::EConvertError&) {
    return 0;
  }
  if (cfe.XMLOriginal() != bytes) __builtin_trap();
  std::string written = cfe.GerarXML(false);
  tarvik::cfe::TCFe again;
  try {
    again.SetXMLString(written);
  } catch (const tarvik::base::EConvertError&) {
  }
  return 0;
}
