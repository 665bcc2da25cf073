/*
 * Parses XML text with libxml2 into an XmlDocument that owns the tree and frees it on destruction,
 * refusing text that is not well-formed, that has a DTD, that declares an encoding other than
 * UTF-8 or that has no root element. It also validates documents against XSD files. A compiled XSD
 * is kept per path and reused while the file's modification time stays the same. CollectError
 * turns libxml2's structured errors into one message for both schema compilation and validation.
 * Small helpers read the tree by element name, text content and attribute.
 */
#include "xml_document.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>

namespace satemu {
namespace {

// Keeps only the first error. Once the string is non-empty, later errors are ignored. The newlines
// and spaces that libxml2 leaves at the end of a message are trimmed. The context must point to a
// std::string.
void CollectError(void* context, xmlErrorPtr error) {
  auto* message = static_cast<std::string*>(context);
  if (message->empty() && error && error->message) {
    *message = error->message;
    while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) {
      message->pop_back();
    }
  }
}

struct SchemaFree {
  void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// Compiled schemas shared by every call of the process; a schema is read-only
// once compiled, so validations may use it at the same time.
class SchemaCache {
 public:
  xmlSchema* Get(const std::string& path, std::string* error) {
    struct stat st {};
    // The stat runs before the lock is taken, so a missing file fails without creating a cache
    // entry.
    if (stat(path.c_str(), &st) != 0) {
      *error = "Esquema não encontrado: " + path;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] adds an empty entry for a new path, and the check below then compiles it.
    Entry& entry = entries_[path];
    // The schema is compiled when the entry has none yet or when the file's modification time has
    // changed. A failed compile leaves the pointer null, so the next call tries again.
    if (!entry.schema || entry.mtime != st.st_mtime) {
      xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(path.c_str());
      // Compile errors go straight into the caller's error string.
      xmlSchemaSetParserStructuredErrors(parser, CollectError, error);
      entry.schema.reset(xmlSchemaParse(parser));
      xmlSchemaFreeParserCtxt(parser);
      entry.mtime = st.st_mtime;
      if (!entry.schema) {
        if (error->empty()) *error = "Esquema inválido: " + path;
        return nullptr;
      }
    }
    // The cache keeps ownership of the schema, and callers must not free it.
    return entry.schema.get();
  }

 private:
  struct Entry {
    std::unique_ptr<xmlSchema, SchemaFree> schema;
    time_t mtime = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

SchemaCache& Schemas() {
  // A function-local static is built on first use, and C++ makes that first construction
  // thread-safe.
  static SchemaCache cache;
  return cache;
}

}  // namespace

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view bytes, std::string* error) {
  static std::once_flag initialised;
  // Initialises libxml2's global state once per process, before any context is created.
  std::call_once(initialised, xmlInitParser);
  xmlParserCtxt* context = xmlNewParserCtxt();
  if (!context) {
    *error = "Sem memória para ler o XML";
    return nullptr;
  }
  // NONET blocks network fetches, and NOERROR and NOWARNING stop console output. No option is
  // given to substitute entities or load external DTDs.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                  nullptr, options);
  std::string message;
  // The well-formed flag and the last error live in the context, so they are read before the
  // context is freed.
  bool well_formed = context->wellFormed;
  if (!well_formed && context->lastError.message) message = context->lastError.message;
  xmlFreeParserCtxt(context);
  // The document is owned from here, so every early return below frees it.
  std::unique_ptr<XmlDocument> document(doc ? new XmlDocument(doc) : nullptr);
  if (!document || !well_formed) {
    *error = message.empty() ? "XML mal formado" : "XML mal formado: " + message;
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return nullptr;
  }
  // A document with any internal or external DTD subset is refused, even when it parsed cleanly.
  if (doc->intSubset || doc->extSubset) {
    *error = "XML com DTD não é aceito";
    return nullptr;
  }
  // The encoding is null when the text has no declaration, and such text passes. The comparison
  // ignores case, so "utf-8" is accepted and "ISO-8859-1" is refused.
  if (doc->encoding && strcasecmp(reinterpret_cast<const char*>(doc->encoding), "UTF-8") != 0) {
    *error = "XML com codificação diferente de UTF-8";
    return nullptr;
  }
  if (!document->root()) {
    *error = "XML sem elemento raiz";
    return nullptr;
  }
  return document;
}

XmlDocument::~XmlDocument() { xmlFreeDoc(doc_); }

bool ValidateWithSchema(const XmlDocument& document, const std::string& xsd_path,
                        std::string* error) {
  xmlSchema* schema = Schemas().Get(xsd_path, error);
  if (!schema) return false;
  xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema);
  std::string message;
  xmlSchemaSetValidStructuredErrors(context, CollectError, &message);
  // Returns 0 when the document is valid, a positive code when it is invalid and a negative code
  // on an internal error. Every non-zero result reports false.
  int result = xmlSchemaValidateDoc(context, document.doc());
  xmlSchemaFreeValidCtxt(context);
  if (result != 0) *error = message.empty() ? "XML não confere com o esquema" : message;
  return result == 0;
}

bool IsElement(const xmlNode* node, const char* name) {
  // node->name is the local name, so the namespace prefix plays no part in the match. A null node
  // gives false.
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNode* Child(const xmlNode* parent, const char* name) {
  if (!parent) return nullptr;
  // Looks only at direct children and returns the first match in document order.
  for (xmlNode* c = parent->children; c; c = c->next) {
    if (IsElement(c, name)) return c;
  }
  return nullptr;
}

std::string Text(const xmlNode* node) {
  std::string text;
  // Joins only direct text and CDATA children. For <a>x<b>y</b>z</a> the result is "xz". A null
  // node gives "".
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      text += reinterpret_cast<const char*>(c->content);
    }
  }
  return text;
}

std::optional<std::string> ChildText(const xmlNode* parent, const char* name) {
  xmlNode* child = Child(parent, name);
  // nullopt means the element is absent, which is kept apart from an element whose text is "".
  if (!child) return std::nullopt;
  return Text(child);
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
  if (!node) return std::nullopt;
  // xmlGetProp returns a copy that the caller must free, or null when the attribute is absent.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return std::nullopt;
  std::string text(reinterpret_cast<char*>(value));
  xmlFree(value);
  return text;
}

}  // namespace satemu
