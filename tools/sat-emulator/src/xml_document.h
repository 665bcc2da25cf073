// Parsing of the texts the device receives (libxml2), safe for hostile input:
// no network, no DTD, no entity expansion, libxml2's depth limit, no console output.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace satemu {

class XmlDocument {
 public:
  // Parses UTF-8 XML; nullptr with a message when it is not well-formed, declares
  // another encoding or carries a DTD.
  static std::unique_ptr<XmlDocument> Parse(std::string_view bytes, std::string* error);
  ~XmlDocument();

  xmlDoc* doc() const { return doc_; }
  xmlNode* root() const { return xmlDocGetRootElement(doc_); }

 private:
  explicit XmlDocument(xmlDoc* doc) : doc_(doc) {}
  xmlDoc* doc_;
};

// Validates against an XSD file; the compiled schema is kept per path and date.
bool ValidateWithSchema(const XmlDocument& document, const std::string& xsd_path,
                        std::string* error);

// The first child element named `name`, or nullptr.
xmlNode* Child(const xmlNode* parent, const char* name);
bool IsElement(const xmlNode* node, const char* name);
std::string Text(const xmlNode* node);
std::optional<std::string> ChildText(const xmlNode* parent, const char* name);
std::optional<std::string> Attribute(const xmlNode* node, const char* name);

}  // namespace satemu
