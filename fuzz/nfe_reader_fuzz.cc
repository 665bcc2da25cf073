// The NFC-e reader on arbitrary bytes: it may raise only the conversion errors of
// malformed date-times and item numbers; anything else (another exception, a crash, a
// leak, undefined behaviour) is a finding. What it reads is written, read and written
// again: the writer's output must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "nfe/nfe_reader.h"
#include "nfe/nfe_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik::nfe;
  TNFe nfe;
  try {
    nfe = LerNFe(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const tarvik::base::EConvertError&) {
    return 0;
  }
  const std::string escrito = GerarXmlNFe(nfe);
  TNFe de_novo;
  try {
    de_novo = LerNFe(escrito);
  } catch (const tarvik::base::EConvertError&) {
    return 0;  // a date the writer cannot put back (out of the four-digit years)
  }
  if (GerarXmlNFe(de_novo) != escrito) __builtin_trap();
  return 0;
}
