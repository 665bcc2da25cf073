// The NFC-e's enveloped XML signature (XMLDSig, RSA-SHA1, inclusive C14N 1.0, the
// enveloped-signature and C14N transforms, KeyInfo with the signer's certificate alone),
// made with OpenSSL over libxml2's canonical form of the written document.
#pragma once

#include <string>

#include "nfe/certificado_a1.h"
#include "nfe/nfe.h"

namespace tarvik::nfe {

// Base64 SHA-1 of the canonical form of infNFe, as TNFeW writes the document.
std::string DigestInfNFe(const TNFe& nfe);

// Fills the Signature (URI from infNFe/@Id, DigestValue, SignatureValue,
// X509Certificate) and gives the signed NFe as written (with the XML declaration).
// Everything the signature covers (infNFe) must be final; infNFeSupl is outside it.
std::string AssinarNFe(TNFe& nfe, const TCertificadoA1& certificado);

// The canonical form (inclusive C14N 1.0, no comments) of the first element named
// `elemento` in `xml`; base::EConvertError when the text is not well-formed or has none.
std::string CanonicoDoElemento(const std::string& xml, const char* elemento);

}  // namespace tarvik::nfe
