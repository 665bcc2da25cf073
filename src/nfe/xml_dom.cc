/*
 * Wraps the few libxml2 calls used to read answers. LerDom owns the parsed document, EhElemento
 * matches a node by local name and namespace href, FilhoDom scans direct children with it, and
 * TextoDom copies out a node's text. CampoNfe combines the last two for the NF-e namespace.
 */
#include "nfe/xml_dom.h"

#include <libxml/parser.h>

#include <cstring>

namespace tarvik::nfe {

DocXml LerDom(const std::string& texto) {
  // NONET blocks network fetches while parsing, and the other two flags keep libxml2 from printing
  // parse errors and warnings.
  return DocXml(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool EhElemento(const xmlNode* no, const char* nome, const char* ns) {
  if (!no || no->type != XML_ELEMENT_NODE ||
      std::strcmp(reinterpret_cast<const char*>(no->name), nome))
    return false;
  // With `ns` null any namespace, or none, matches; otherwise the node needs a namespace whose
  // href equals `ns`.
  return !ns || (no->ns && !std::strcmp(reinterpret_cast<const char*>(no->ns->href), ns));
}

xmlNode* FilhoDom(const xmlNode* pai, const char* nome, const char* ns) {
  for (xmlNode* no = pai ? pai->children : nullptr; no; no = no->next)
    if (EhElemento(no, nome, ns)) return no;
  return nullptr;
}

std::string TextoDom(const xmlNode* no) {
  // xmlNodeGetContent joins the text of all descendants; the result is copied into a std::string
  // before being freed.
  xmlChar* conteudo = no ? xmlNodeGetContent(no) : nullptr;
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

std::string CampoNfe(const xmlNode* pai, const char* nome) {
  return TextoDom(FilhoDom(pai, nome, kNsNfe));
}

}  // namespace tarvik::nfe
