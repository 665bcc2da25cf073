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

xmlNode* procurar(xmlNode* no, const char* nome) {
  for (; no != nullptr; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(no->name, reinterpret_cast<const xmlChar*>(nome))) return no;
    if (xmlNode* achado = procurar(no->children, nome)) return achado;
  }
  return nullptr;
}

// The node set of the subtree under `raiz` (its attributes and namespaces in scope).
int visivel(void* raiz, xmlNode* no, xmlNode* pai) {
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

}  // namespace

std::string CanonicoDoElemento(const std::string& xml, const char* elemento) {
  std::unique_ptr<xmlDoc, Libera> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw base::EConvertError("XML mal formado");
  xmlNode* raiz = procurar(xmlDocGetRootElement(doc.get()), elemento);
  if (raiz == nullptr) throw base::EConvertError(std::string("elemento ") + elemento + " ausente");
  std::string saida;
  xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(
      [](void* destino, const char* bytes, int n) {
        static_cast<std::string*>(destino)->append(bytes, static_cast<size_t>(n));
        return n;
      },
      nullptr, &saida, nullptr);
  if (buffer == nullptr) throw base::EConvertError("falha na forma canônica");
  int n = xmlC14NExecute(doc.get(), visivel, raiz, XML_C14N_1_0, nullptr, 0, buffer);
  int fechado = xmlOutputBufferClose(buffer);
  if (n < 0 || fechado < 0) throw base::EConvertError("falha na forma canônica");
  return saida;
}

std::string DigestInfNFe(const TNFe& nfe) {
  TNFe sem_assinatura = nfe;
  sem_assinatura.Signature = {};
  TNFeW escritor(sem_assinatura);
  return sha1_base64(CanonicoDoElemento(escritor.GerarNFe(), "infNFe"));
}

std::string AssinarNFe(TNFe& nfe, const TCertificadoA1& certificado) {
  TSignature& s = nfe.Signature;
  s = {};
  s.URI = "#" + nfe.infNFe.Id;
  s.DigestValue = DigestInfNFe(nfe);
  s.X509Certificate = certificado.CertificadoBase64();
  TNFeW escritor(nfe);
  std::string signed_info = CanonicoDoElemento(escritor.GerarNFe(), "SignedInfo");
  s.SignatureValue = base::Base64Encode(certificado.AssinarRsaSha1(signed_info));
  return escritor.GerarNFe();
}

}  // namespace tarvik::nfe
