// The layout's enveloped XML signature (XMLDSig, RSA-SHA1, inclusive C14N 1.0, the
// enveloped-signature and C14N transforms, KeyInfo with the signer's certificate alone),
// made with OpenSSL over libxml2's canonical form of the written document. One way for
// every signed document: the NFe (infNFe), the events (infEvento), the voiding (infInut).
#pragma once

#include <functional>
#include <string>

#include "nfe/certificado_a1.h"
#include "nfe/nfe.h"

namespace tarvik::nfe {

// Writes the whole document with the Signature as `assinatura` holds it at the call (no
// Signature while its DigestValue is empty; an empty SignatureValue while signing).
using TEscreverAssinado = std::function<std::string()>;

// Signs the element whose Id is `id` in the document `escrever` writes: fills
// `assinatura` (URI "#" + id, DigestValue, SignatureValue, X509Certificate) and gives the
// signed document. Everything the signature covers must be final.
std::string AssinarPorId(const std::string& id, TSignature& assinatura,
                         const TCertificadoA1& certificado, const TEscreverAssinado& escrever);

// Base64 SHA-1 of the canonical form of the element whose Id is `id` in `xml`.
std::string DigestDoElemento(const std::string& xml, const std::string& id);

// Base64 SHA-1 of the canonical form of infNFe, as TNFeW writes the document.
std::string DigestInfNFe(const TNFe& nfe);

// Fills the Signature of the NFe and gives the signed NFe as written (with the XML
// declaration). infNFeSupl is outside the signature.
std::string AssinarNFe(TNFe& nfe, const TCertificadoA1& certificado);

// The canonical form (inclusive C14N 1.0, no comments) of the first element named
// `elemento` in `xml`; base::EConvertError when the text is not well-formed or has none.
std::string CanonicoDoElemento(const std::string& xml, const char* elemento);

}  // namespace tarvik::nfe
