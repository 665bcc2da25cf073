/*
 * Validates an XML text against an XSD file with libxml2. Each libxml2 object is held by a
 * unique_ptr whose deleter calls its libxml2 free function, so every early return releases what
 * was made so far. Schema-parsing and validation errors go through Collect into the caller's
 * message string. The XML is parsed from memory with network access turned off, and only a
 * document that parsed is handed to the validator.
 */
#include "sat/xml_seguranca.h"

#include <memory>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace tarvik::sat {
namespace {

struct SchemaParserFree {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct SchemaFree {
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
};
struct ValidFree {
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
};
struct DocFree {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};

// Collects the messages of libxml2's structured error callback.
void Collect(void* context, const xmlError* error) {
  auto* messages = static_cast<std::string*>(context);
  // A null error, or one without text, adds nothing, so a failure can leave the message empty;
  // Validar then writes its own text.
  if (!error || !error->message) return;
  std::string line = error->message;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (error->line > 0) line = "linha " + std::to_string(error->line) + ": " + line;
  if (!messages->empty()) *messages += "\n";
  *messages += line;
}

// Same as Collect but with a non-const error parameter; this form is the one passed to the libxml2
// setters below.
void CollectMutable(void* context, xmlError* error) { Collect(context, error); }

}  // namespace

bool TXmlSeguranca::Validar(const std::string& xml, const std::string& arq_schema,
                            std::string& msg_erro) const {
  // Cleared first because the result also requires the message to stay empty through validation.
  msg_erro.clear();
  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
      xmlSchemaNewParserCtxt(arq_schema.c_str()));
  if (!parser) {
    msg_erro = "Schema não pôde ser lido: " + arq_schema;
    return false;
  }
  xmlSchemaSetParserStructuredErrors(parser.get(), CollectMutable, &msg_erro);
  std::unique_ptr<xmlSchema, SchemaFree> schema(xmlSchemaParse(parser.get()));
  if (!schema) {
    // The callback may already have written the parser's reasons; the generic text is only a
    // fallback.
    if (msg_erro.empty()) msg_erro = "Schema inválido: " + arq_schema;
    return false;
  }
  std::unique_ptr<xmlSchemaValidCtxt, ValidFree> valid(xmlSchemaNewValidCtxt(schema.get()));
  xmlSchemaSetValidStructuredErrors(valid.get(), CollectMutable, &msg_erro);

  xmlParserCtxt* context = xmlNewParserCtxt();
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
      context, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* error = xmlCtxtGetLastError(context);
    Collect(&msg_erro, error);
    if (msg_erro.empty()) msg_erro = "XML mal formado";
    xmlFreeParserCtxt(context);
    return false;
  }
  xmlFreeParserCtxt(context);
  // Any message collected during validation also makes the result false, even when the validator
  // returns 0.
  return xmlSchemaValidateDoc(valid.get(), doc.get()) == 0 && msg_erro.empty();
}

}  // namespace tarvik::sat
