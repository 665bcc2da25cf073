// tarvik-tool validar FILE XSD: validates a file against an XML Schema and prints
// libxml2's messages.
#include <cstdio>

#include "base/file_util.h"
#include "cfe/validador_schema.h"
#include "tool/command.h"

namespace tarvik::tool {

int RunValidar(const Args& args) {
  if (args.size() != 2) return kBadUsage;
  std::string xml = base::ReadWholeFile(args[0]);
  cfe::ResultadoValidacao resultado = cfe::ValidarSchema(xml, args[1]);
  for (const std::string& mensagem : resultado.mensagens) std::printf("%s\n", mensagem.c_str());
  std::printf("%s\n", resultado.valido ? "válido" : "inválido");
  return resultado.valido ? 0 : 1;
}

}  // namespace tarvik::tool
