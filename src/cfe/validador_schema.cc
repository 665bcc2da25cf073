#include "cfe/validador_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tarvik::cfe {
namespace {

// Collects libxml2's (printf-style) messages, split into lines.
void collect(void* context, const char* format, ...) {
  auto* mensagens = static_cast<std::vector<std::string>*>(context);
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string text = buffer;
  if (mensagens->empty() || mensagens->back().ends_with('\n')) mensagens->emplace_back();
  mensagens->back() += text;
}

struct Deleters {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Deleters>;

}  // namespace

ResultadoValidacao ValidarSchema(std::string_view xml, const std::string& arquivo_xsd) {
  ResultadoValidacao resultado;
  auto& mensagens = resultado.mensagens;
  Ptr<xmlSchemaParserCtxt> parser(xmlSchemaNewParserCtxt(arquivo_xsd.c_str()));
  if (!parser) {
    mensagens.push_back("não foi possível abrir o schema " + arquivo_xsd);
    return resultado;
  }
  xmlSchemaSetParserErrors(parser.get(), collect, collect, &mensagens);
  Ptr<xmlSchema> schema(xmlSchemaParse(parser.get()));
  if (!schema) {
    mensagens.push_back("schema inválido: " + arquivo_xsd);
    return resultado;
  }
  xmlGenericErrorFunc handler = collect;
  xmlSetGenericErrorFunc(&mensagens, handler);
  Ptr<xmlDoc> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml",
                                nullptr, XML_PARSE_NONET));
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (!doc) {
    mensagens.push_back("o documento não é XML bem formado");
    return resultado;
  }
  Ptr<xmlSchemaValidCtxt> validator(xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidErrors(validator.get(), collect, collect, &mensagens);
  resultado.valido = xmlSchemaValidateDoc(validator.get(), doc.get()) == 0;
  for (std::string& m : mensagens)
    while (!m.empty() && m.back() == '\n') m.pop_back();
  return resultado;
}

}  // namespace tarvik::cfe
