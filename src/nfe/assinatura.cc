/*
 * Signs XML documents over libxml2's canonical form. canonico parses the text, finds the element
 * with procurar and runs C14N limited by visivel to that element's subtree. AssinarPorId writes
 * the document three times as the Signature fills in: bare for the digest, with an empty
 * SignatureValue for SignedInfo, then complete.
 */
#include "nfe/assinatura.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/sha.h>

#include <memory>

#include "base/base64.h"
#include "base/exceptions.h"
#include "nfe/nfe_writer.h"

namespace tarvik::nfe {
namespace {

struct Libera {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};

// The first element (document order) for which `aceita` holds.
template <typename Predicado>
xmlNode* procurar(xmlNode* no, const Predicado& aceita) {
  // Depth-first, pre-order: a node is tested before its children, and its children before its
  // later siblings.
  for (; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (aceita(no)) return no;
    if (xmlNode* achado = procurar(no->children, aceita)) return achado;
  }
  return nullptr;
}

// The node set of the subtree under `raiz` (its attributes and namespaces in scope).
int visivel(void* raiz, xmlNode* no, xmlNode* pai) {
  // libxml2 asks about a namespace node together with the element it belongs to as `pai`; any
  // other node is kept when `raiz` is the node itself or one of its ancestors.
  xmlNode* n = no != nullptr && no->type == XML_NAMESPACE_DECL ? pai : no;
  for (; n != nullptr; n = n->parent)
    if (n == raiz) return 1;
  return 0;
}

std::string sha1_base64(const std::string& dados) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), digest);
  return base::Base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The canonical form of the first element for which `aceita` holds; `descricao` names it
// in the error.
template <typename Predicado>
std::string canonico(const std::string& xml, const Predicado& aceita,
                     const std::string& descricao) {
  // XML_PARSE_NONET forbids network fetches while parsing; errors and warnings are not reported,
  // only the null result.
  std::unique_ptr<xmlDoc, Libera> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw base::EConvertError("XML mal formado");
  xmlNode* raiz = procurar(xmlDocGetRootElement(doc.get()), aceita);
  if (raiz == nullptr) throw base::EConvertError(descricao + " ausente");
  std::string saida;
  // The write callback appends to `saida` and returns n, accepting every byte.
  xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(
      [](void* destino, const char* bytes, int n) {
        static_cast<std::string*>(destino)->append(bytes, static_cast<size_t>(n));
        return n;
      },
      nullptr, &saida, nullptr);
  if (buffer == nullptr) throw base::EConvertError("falha na forma canônica");
  int n = xmlC14NExecute(doc.get(), visivel, raiz, XML_C14N_1_0, nullptr, 0, buffer);
  // Closing flushes the buffer into `saida` and frees it, so it runs before n is checked and
  // before `saida` is returned.
  int fechado = xmlOutputBufferClose(buffer);
  if (n < 0 || fechado < 0) throw base::EConvertError("falha na forma canônica");
  return saida;
}

}  // namespace

std::string CanonicoDoElemento(const std::string& xml, const char* elemento) {
  return canonico(
      xml,
      [elemento](const xmlNode* no) {
        return xmlStrEqual(no->name, reinterpret_cast<const xmlChar*>(elemento)) != 0;
      },
      std::string("elemento ") + elemento);
}

std::string DigestDoElemento(const std::string& xml, const std::string& id) {
  const auto tem_id = [&id](xmlNode* no) {
    // Only an Id attribute without a namespace counts; the copy libxml2 returns is freed here.
    xmlChar* valor = xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>("Id"));
    const bool igual = valor != nullptr && id == reinterpret_cast<const char*>(valor);
    xmlFree(valor);
    return igual;
  };
  return sha1_base64(canonico(xml, tem_id, "elemento de Id " + id));
}

std::string AssinarPorId(const std::string& id, TSignature& s, const TCertificadoA1& certificado,
                         const TEscreverAssinado& escrever) {
  s = {};
  // s was just cleared, so this write has no Signature; the digest must come first because
  // SignedInfo carries it.
  s.DigestValue = DigestDoElemento(escrever(), id);  // written without Signature
  s.URI = "#" + id;
  s.X509Certificate = certificado.CertificadoBase64();
  std::string signed_info = CanonicoDoElemento(escrever(), "SignedInfo");
  s.SignatureValue = base::Base64Encode(certificado.AssinarRsaSha1(signed_info));
  return escrever();
}

std::string DigestInfNFe(const TNFe& nfe) {
  // A copy, so the caller's Signature stays untouched while the digest is taken as if the NFe were
  // unsigned.
  TNFe sem_assinatura = nfe;
  sem_assinatura.Signature = {};
  return DigestDoElemento(TNFeW(sem_assinatura).GerarNFe(), nfe.infNFe.Id);
}

std::string AssinarNFe(TNFe& nfe, const TCertificadoA1& certificado) {
  // The lambda holds nfe by reference, so each write sees nfe.Signature as AssinarPorId fills it.
  return AssinarPorId(nfe.infNFe.Id, nfe.Signature, certificado,
                      [&nfe] { return TNFeW(nfe).GerarNFe(); });
}

}  // namespace tarvik::nfe
