// tarvik-tool reescrever FILE [--venda] [--identar]: a coupon file read and written
// again, as the full coupon or as the sale input.
#include <cstdio>

#include "cfe/cfe.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunReescrever(const Args& args) {
  std::string file;
  bool venda = false;
  bool identar = false;
  for (const std::string& arg : args) {
    if (arg == "--venda") {
      venda = true;
    } else if (arg == "--identar") {
      identar = true;
    } else if (file.empty() && !arg.starts_with("--")) {
      file = arg;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) return kBadUsage;
  cfe::TCFe cfe;
  cfe.LoadFromFile(file);
  if (identar) {
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
  }
  // The sale input never carries the device's signature.
  if (venda) cfe.signature.Clear();
  std::string xml = cfe.GerarXML(venda);
  std::fwrite(xml.data(), 1, xml.size(), stdout);
  if (!identar) std::fputc('\n', stdout);
  return 0;
}

}  // namespace tarvik::tool
