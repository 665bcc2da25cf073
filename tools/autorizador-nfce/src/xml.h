// libxml2 helpers of the stand-in: owning pointers, element lookup by local name in the
// NF-e namespace, text of a child, and the serialization of one element.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace autorizador {

inline constexpr const char* kNsNfe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsDsig = "http://www.w3.org/2000/09/xmldsig#";

struct LiberaDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Parses without network access or entity expansion; null when not well-formed.
Doc LerXml(const std::string& texto);
// A document whose root is `no` as its text stands, so that canonical forms do not see the
// envelope's declarations; null when `no` uses a prefix declared outside it.
Doc CopiarComoDocumento(const xmlNode* no);

bool Nome(const xmlNode* no, const char* local, const char* ns = kNsNfe);
// The first child element named `local` (in `ns`), or null.
xmlNode* Filho(const xmlNode* pai, const char* local, const char* ns = kNsNfe);
std::vector<xmlNode*> Filhos(const xmlNode* pai, const char* local, const char* ns = kNsNfe);
xmlNode* PrimeiroElemento(const xmlNode* pai);
// The first descendant element named `local`, depth first, or null.
xmlNode* Descendente(const xmlNode* raiz, const char* local, const char* ns = kNsNfe);
std::string Texto(const xmlNode* no);
// Text of the child at `caminho` ("ide/nNF"); "" when absent.
std::string Campo(const xmlNode* pai, const std::string& caminho);
std::string Atributo(const xmlNode* no, const char* nome);

// The element as libxml2 writes it (no formatting added).
std::string Serializar(xmlDoc* doc, xmlNode* no);

// "<nome>valor</nome>", the value escaped
std::string Tag(const std::string& nome, const std::string& valor);

}  // namespace autorizador
