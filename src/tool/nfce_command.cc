// tarvik-tool nfce VERBO ...: the NFC-e verbs, one table so that each verb lives in a file
// of its own (nfce_enviar_command.cc, ...).
#include <cstdio>
#include <cstring>

#include "tool/command.h"

namespace tarvik::tool {
namespace {

struct Verbo {
  const char* nome;
  int (*run)(const Args& args);
};

const Verbo kVerbos[] = {
    {"enviar", RunNfceEnviar},
    {"gerar", RunNfceGerar},
    {"inutilizar", RunNfceInutilizar},
};

}  // namespace

int RunNfce(const Args& args) {
  if (args.empty()) return kBadUsage;
  for (const Verbo& verbo : kVerbos)
    if (args[0] == verbo.nome) return verbo.run(Args(args.begin() + 1, args.end()));
  std::fprintf(stderr, "verbo desconhecido: %s\n", args[0].c_str());
  return kBadUsage;
}

}  // namespace tarvik::tool
