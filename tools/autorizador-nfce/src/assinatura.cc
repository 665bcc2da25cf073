/*
 * Checks the XML signature of an element against one fixed profile: a ds:Signature that is the
 * last element among the signed element's siblings, inclusive C14N 1.0, RSA-SHA1, a single
 * Reference to "#"+Id with the enveloped transform followed by C14N, a SHA-1 digest, and a single
 * certificate. ConferirAssinatura checks that shape, decodes the base64 parts, then uses Canonico
 * to canonicalize the signed element and SignedInfo. It compares the SHA-1 of the element with
 * DigestValue and uses VerificarRsaSha1 to check SignatureValue over SignedInfo. cStat is 297
 * while the shape is wrong, 298 when a digest or signature does not match, and 0 when both match.
 */
#include "assinatura.h"

#include <libxml/c14n.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "cripto.h"
#include "xml.h"

namespace autorizador {
namespace {

constexpr const char* kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// A missing node fails the check, so an absent element is rejected the same way as a wrong
// algorithm.
bool Algoritmo(const xmlNode* no, const char* esperado) {
  return no && Atributo(no, "Algorithm") == esperado;
}

// Inclusive C14N 1.0 of the subtree at `raiz`; with `envelopado`, without the ds:Signature
// elements inside it (the enveloped-signature transform).
bool Canonico(xmlDoc* doc, xmlNode* raiz, bool envelopado, std::string* saida) {
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> contexto(xmlXPathNewContext(doc),
                                                                            xmlXPathFreeContext);
  xmlXPathRegisterNs(contexto.get(), BAD_CAST "ds", BAD_CAST kNsDsig);
  // Setting the context node to raiz makes the .// paths start at the signed element and include
  // it.
  contexto->node = raiz;
  // The node set holds the element, its descendants, their attributes and the namespace nodes in
  // scope. With envelopado, anything at or under a ds:Signature is excluded.
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> nos(
      xmlXPathEvalExpression(envelopado ? BAD_CAST "(.//. | .//@* | .//namespace::*)"
                                                   "[not(ancestor-or-self::ds:Signature)]"
                                        : BAD_CAST "(.//. | .//@* | .//namespace::*)",
                             contexto.get()),
      xmlXPathFreeObject);
  if (!nos || !nos->nodesetval) return false;
  xmlChar* texto = nullptr;
  // Plain C14N 1.0 with comments left out (the final 0). A negative return means the dump failed.
  int n = xmlC14NDocDumpMemory(doc, nos->nodesetval, XML_C14N_1_0, nullptr, 0, &texto);
  if (n < 0) return false;
  saida->assign(reinterpret_cast<char*>(texto), n);
  xmlFree(texto);
  return true;
}

bool VerificarRsaSha1(const std::string& certificado_der, const std::string& dados,
                      const std::string& assinatura) {
  // d2i_X509 returns null on malformed DER, which makes the check fail.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(certificado_der.data());
  std::unique_ptr<X509, decltype(&X509_free)> certificado(
      d2i_X509(nullptr, &p, static_cast<long>(certificado_der.size())), X509_free);
  if (!certificado) return false;
  // The get0 key belongs to the certificate and is released together with it.
  EVP_PKEY* chave = X509_get0_pubkey(certificado.get());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
  // True only when both calls return 1. A mismatch (0) and an error (negative) both give false.
  return chave && EVP_DigestVerifyInit(contexto.get(), nullptr, EVP_sha1(), nullptr, chave) == 1 &&
         EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                          assinatura.size(), reinterpret_cast<const unsigned char*>(dados.data()),
                          dados.size()) == 1;
}

}  // namespace

TAssinatura ConferirAssinatura(xmlDoc* doc, xmlNode* assinado) {
  TAssinatura resultado;
  // 297 is what every early shape check returns.
  resultado.cStat = 297;
  xmlNode* assinatura = nullptr;
  // Keeps the last element among the signed element's siblings; any element placed after the
  // Signature makes the name check fail.
  for (xmlNode* no = assinado->parent ? assinado->parent->children : nullptr; no; no = no->next)
    if (no->type == XML_ELEMENT_NODE) assinatura = no;  // the last element
  if (!Nome(assinatura, "Signature", kNsDsig)) return resultado;

  xmlNode* info = Filho(assinatura, "SignedInfo", kNsDsig);
  auto referencias = Filhos(info, "Reference", kNsDsig);
  if (!Algoritmo(Filho(info, "CanonicalizationMethod", kNsDsig), kC14n) ||
      !Algoritmo(Filho(info, "SignatureMethod", kNsDsig),
                 "http://www.w3.org/2000/09/xmldsig#rsa-sha1") ||
      referencias.size() != 1)
    return resultado;
  xmlNode* referencia = referencias[0];
  std::string id = Atributo(assinado, "Id");
  // An Id of "NFe1" requires the URI "#NFe1". An empty Id is rejected outright.
  if (id.empty() || Atributo(referencia, "URI") != "#" + id) return resultado;
  auto transformacoes = Filhos(Filho(referencia, "Transforms", kNsDsig), "Transform", kNsDsig);
  if (transformacoes.size() != 2 || !Algoritmo(transformacoes[0], kEnveloped) ||
      !Algoritmo(transformacoes[1], kC14n) ||
      !Algoritmo(Filho(referencia, "DigestMethod", kNsDsig),
                 "http://www.w3.org/2000/09/xmldsig#sha1"))
    return resultado;
  auto certificados = Filhos(Filho(Filho(assinatura, "KeyInfo", kNsDsig), "X509Data", kNsDsig),
                             "X509Certificate", kNsDsig);
  std::string resumo, valor;
  if (certificados.size() != 1 ||
      !DecodificarBase64(Texto(certificados[0]), &resultado.certificado) ||
      !DecodificarBase64(Texto(Filho(referencia, "DigestValue", kNsDsig)), &resumo) ||
      !DecodificarBase64(Texto(Filho(assinatura, "SignatureValue", kNsDsig)), &valor))
    return resultado;
  // The base64 is decoded and encoded again, so the stored DigestValue does not depend on how the
  // sender wrapped or spaced it.
  resultado.DigestValue = Base64(resumo);

  std::string canonico, info_canonico;
  if (!Canonico(doc, assinado, true, &canonico) || !Canonico(doc, info, false, &info_canonico))
    return resultado;
  // Only mismatches remain from here on, so a failure now returns 298.
  resultado.cStat = 298;
  if (Sha1(canonico) != resumo) return resultado;
  if (!VerificarRsaSha1(resultado.certificado, info_canonico, valor)) return resultado;
  resultado.cStat = 0;
  return resultado;
}

}  // namespace autorizador
