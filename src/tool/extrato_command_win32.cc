// The receipt renderer is not built for Windows yet: the command says so.
#include <cstdio>

#include "tool/command.h"

namespace tarvik::tool {

int RunExtrato(const Args&) {
  std::fprintf(stderr, "tarvik-tool: extrato indisponível no Windows nesta versão\n");
  return 1;
}

}  // namespace tarvik::tool
