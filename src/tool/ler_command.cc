// tarvik-tool ler FILE: the model of a coupon file as JSON.
#include <cstdio>

#include "cfe/cfe.h"
#include "cfe/cfe_json.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunLer(const Args& args) {
  if (args.size() != 1) return kBadUsage;
  cfe::TCFe cfe;
  cfe.LoadFromFile(args[0]);
  std::printf("%s\n", cfe::CFeToJson(cfe).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return 0;
}

}  // namespace tarvik::tool
