// Validation of an XML text against an XML Schema file with libxml2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::cfe {

struct ResultadoValidacao {
  bool valido = false;
  std::vector<std::string> mensagens;  // libxml2's messages, one per line
};

// A schema that cannot be loaded or a text that is not well-formed gives valido
// false with the reason among the messages.
ResultadoValidacao ValidarSchema(std::string_view xml, const std::string& arquivo_xsd);

}  // namespace tarvik::cfe
