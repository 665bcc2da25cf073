/*
 * Validates an XML text against a schema file with libxml2 in three steps: load the schema, parse
 * the text, then validate. Each step's messages go into the result's list through a
 * structured-error callback. Every libxml object is held in a unique_ptr that frees it on every
 * return path. The first failing step returns early with valido still false.
 */
#include "cfe/validador_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace tarvik::cfe {
namespace {

// Collects the messages of libxml2's structured error callback (per context, so
// concurrent validations keep their own).
void collect(void* context, const xmlError* error) {
  // The context is the result's message vector, registered with each libxml context that reports
  // errors.
  auto* mensagens = static_cast<std::vector<std::string>*>(context);
  if (!error || !error->message) return;
  std::string line = error->message;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  // The trailing newlines libxml adds are stripped, and a "linha N: " prefix is added only when a
  // line number is known.
  if (error->line > 0) line = "linha " + std::to_string(error->line) + ": " + line;
  mensagens->push_back(std::move(line));
}

// Adapts collect to the callback signature that takes a non-const xmlError.
void collect_mutable(void* context, xmlError* error) { collect(context, error); }

// A single deleter type with one overload per libxml type, so that Ptr<T> calls the matching free
// function.
struct Deleters {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
  void operator()(xmlParserCtxt* p) const { xmlFreeParserCtxt(p); }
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
  // The errors of parsing the schema file itself are collected as well.
  xmlSchemaSetParserStructuredErrors(parser.get(), collect_mutable, &mensagens);
  Ptr<xmlSchema> schema(xmlSchemaParse(parser.get()));
  if (!schema) {
    mensagens.push_back("schema inválido: " + arquivo_xsd);
    return resultado;
  }
  Ptr<xmlParserCtxt> context(xmlNewParserCtxt());
  // NONET keeps the parser off the network, and NOERROR/NOWARNING stop libxml's own reporting. The
  // parse error is read back from the context below.
  Ptr<xmlDoc> doc(xmlCtxtReadMemory(context.get(), xml.data(), static_cast<int>(xml.size()),
                                    "documento.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    collect(&mensagens, xmlCtxtGetLastError(context.get()));
    mensagens.push_back("o documento não é XML bem formado");
    return resultado;
  }
  Ptr<xmlSchemaValidCtxt> validator(xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidStructuredErrors(validator.get(), collect_mutable, &mensagens);
  // Only a return of 0 means valid. Positive values (schema violations) and negative ones
  // (internal errors) both leave valido false, with the violations already collected by the
  // callback.
  resultado.valido = xmlSchemaValidateDoc(validator.get(), doc.get()) == 0;
  return resultado;
}

}  // namespace tarvik::cfe
