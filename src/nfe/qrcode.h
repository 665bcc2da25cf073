// The NFC-e's QR code text (infNFeSupl/qrCode) and consultation address (urlChave).
//   v2 online  <url>?p=<chave>|2|<tpAmb>|<cIdToken>|<hash>
//   v2 offline <url>?p=<chave>|2|<tpAmb>|<dia>|<vNF>|<digVal>|<cIdToken>|<hash>
//   v3 online  <url>?p=<chave>|3|<tpAmb>
//   v3 offline <url>?p=<chave>|3|<tpAmb>|<dia>|<vNF>|<tpIdDest>|<idDest>|<assinatura>
// hash = SHA-1 (40 hex digits, upper case) of the parameters before it, pipes
// included, followed by the CSC; digVal = hex of the DigestValue's Base64 text.
#pragma once

#include <string>
#include <string_view>

#include "nfe/certificado_a1.h"
#include "nfe/nfe.h"

namespace tarvik::nfe {

struct TParametrosQrCode {
  std::string URLQRCode;  // the state's QR address for the environment
  std::string URLChave;   // the state's "consulta por chave" address
  std::string IdCSC;      // as configured; leading zeros are dropped in the QR code
  std::string CSC;        // blank: version 3 (no CSC)
};

// The CSC's identifier without leading zeros ("000001" → "1", "0" → "0").
std::string IdTokenQrCode(std::string_view IdCSC);
// SHA-1 in upper-case hex of `parametros` followed by `CSC`.
std::string HashQrCode(std::string_view parametros, std::string_view CSC);
// Hex (upper case) of the bytes of the DigestValue's Base64 text.
std::string DigValQrCode(std::string_view DigestValue);

// Version 2; the offline form (tpEmis 9) needs Signature.DigestValue.
std::string QrCodeV2(const TNFe& nfe, const TParametrosQrCode& p);
// Version 3; the offline form signs parameters 1–7 (joined by "|") with the certificate,
// RSA-SHA1 in Base64.
std::string QrCodeV3(const TNFe& nfe, const TParametrosQrCode& p, const TCertificadoA1& cert);

// Fills infNFeSupl: version 2 when a CSC is configured, else version 3; the offline form
// when tpEmis is 9 (v2 offline computes the digest of infNFe, so that must be final).
void PreencherInfNFeSupl(TNFe& nfe, const TParametrosQrCode& p, const TCertificadoA1& cert);

}  // namespace tarvik::nfe
