/*
 * Thin helpers over libxml2: parsing text into documents, finding children by local name and
 * optional namespace, reading text and attributes, and writing nodes back out. Lookups return null
 * or an empty string instead of failing and accept a null parent, so calls chain as in Campo.
 */
#include "xml.h"

#include <libxml/parser.h>

#include <cstring>

#include "coupon_writer.h"

namespace autorizador {

Doc LerXml(const std::string& texto) {
  // Parsing never reaches the network and libxml2's error and warning output is suppressed;
  // malformed text gives an empty Doc that callers test with !.
  return Doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

Doc CopiarComoDocumento(const xmlNode* no) {
  // Written out and read back rather than copied in the tree: a tree copy may declare
  // namespaces on the new root that the signer never saw, and so change the canonical form.
  return LerXml(Serializar(no->doc, const_cast<xmlNode*>(no)));
}

bool Nome(const xmlNode* no, const char* local, const char* ns) {
  if (!no || no->type != XML_ELEMENT_NODE ||
      std::strcmp(reinterpret_cast<const char*>(no->name), local))
    return false;
  // A null ns matches the name in any namespace or none.
  if (!ns) return true;
  return no->ns && no->ns->href && !std::strcmp(reinterpret_cast<const char*>(no->ns->href), ns);
}

xmlNode* Filho(const xmlNode* pai, const char* local, const char* ns) {
  if (!pai) return nullptr;
  // Only direct children are searched, and only the first match is returned.
  for (xmlNode* no = pai->children; no; no = no->next)
    if (Nome(no, local, ns)) return no;
  return nullptr;
}

std::vector<xmlNode*> Filhos(const xmlNode* pai, const char* local, const char* ns) {
  std::vector<xmlNode*> lista;
  if (!pai) return lista;
  for (xmlNode* no = pai->children; no; no = no->next)
    if (Nome(no, local, ns)) lista.push_back(no);
  return lista;
}

xmlNode* PrimeiroElemento(const xmlNode* pai) {
  if (!pai) return nullptr;
  for (xmlNode* no = pai->children; no; no = no->next)
    if (no->type == XML_ELEMENT_NODE) return no;
  return nullptr;
}

xmlNode* Descendente(const xmlNode* raiz, const char* local, const char* ns) {
  if (!raiz) return nullptr;
  // Depth-first: a match deep inside an earlier child wins over a later sibling.
  for (xmlNode* no = raiz->children; no; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (Nome(no, local, ns)) return no;
    if (xmlNode* achado = Descendente(no, local, ns)) return achado;
  }
  return nullptr;
}

std::string Texto(const xmlNode* no) {
  if (!no) return "";
  // The content is all descendant text joined, not just the first text node.
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

std::string Campo(const xmlNode* pai, const std::string& caminho) {
  const xmlNode* no = pai;
  size_t inicio = 0;
  // One step per '/' segment: 'detEvento/nProt' finds detEvento, then nProt under it; a missing
  // step ends with an empty string.
  while (no && inicio <= caminho.size()) {
    size_t fim = caminho.find('/', inicio);
    if (fim == std::string::npos) fim = caminho.size();
    no = Filho(no, caminho.substr(inicio, fim - inicio).c_str());
    inicio = fim + 1;
  }
  return Texto(no);
}

std::string Atributo(const xmlNode* no, const char* nome) {
  if (!no) return "";
  xmlChar* valor = xmlGetProp(no, BAD_CAST nome);
  std::string texto = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return texto;
}

std::string Serializar(xmlDoc* doc, xmlNode* no) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  // Level and format 0 write the node with no added indentation.
  xmlNodeDump(buffer.get(), doc, no, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     xmlBufferLength(buffer.get()));
}

std::string Tag(const std::string& nome, const std::string& valor) {
  // Only the value is escaped; the element name is written as given.
  return "<" + nome + ">" + satemu::Escape(valor, false) + "</" + nome + ">";
}

}  // namespace autorizador
