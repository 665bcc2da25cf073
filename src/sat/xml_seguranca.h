// TXmlSeguranca: the XML facility of the SAT component; here, validation of a
// document against an XSD file (libxml2).
#pragma once

#include <string>

namespace tarvik::sat {

class TXmlSeguranca {
 public:
  // True when `xml` is well-formed and valid against the schema in `arq_schema`;
  // otherwise false with the validator's messages, one per line, in `msg_erro`.
  bool Validar(const std::string& xml, const std::string& arq_schema, std::string& msg_erro) const;
};

}  // namespace tarvik::sat
