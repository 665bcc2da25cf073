// The enveloped XMLDSig of an NF-e, event or voiding request: the fixed shape of the
// layout (C14N 1.0, RSA-SHA1, one Reference to the signed element's Id, one certificate)
// and the digest and signature recomputed.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace autorizador {

struct TAssinatura {
  int cStat = 0;  // 0 valid, 297 not the layout's shape, 298 digest or value differs
  std::string DigestValue;
  std::string certificado;  // DER of KeyInfo's certificate
};

// `assinado` is the element with the Id (infNFe, infEvento, infInut) inside `doc`, a
// document of its own; the Signature is the last element of its parent.
TAssinatura ConferirAssinatura(xmlDoc* doc, xmlNode* assinado);

}  // namespace autorizador
