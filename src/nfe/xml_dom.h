// libxml2 in a few calls, for reading the authority's answers: parse without network or
// entities, find a child element by local name and namespace, and its text.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace tarvik::nfe {

inline constexpr const char* kNsNfe = "http://www.portalfiscal.inf.br/nfe";

struct LiberaDocXml {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocXml = std::unique_ptr<xmlDoc, LiberaDocXml>;

DocXml LerDom(const std::string& texto);  // null when not well-formed
// `ns` null: any namespace.
bool EhElemento(const xmlNode* no, const char* nome, const char* ns);
xmlNode* FilhoDom(const xmlNode* pai, const char* nome, const char* ns);
std::string TextoDom(const xmlNode* no);
// Text of the child `nome` in the NF-e namespace; "" when absent.
std::string CampoNfe(const xmlNode* pai, const char* nome);

}  // namespace tarvik::nfe
