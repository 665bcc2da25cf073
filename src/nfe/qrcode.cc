/*
 * Builds the NFC-e QR code text and fills infNFeSupl. inicio makes the common prefix of URL, key,
 * version and tpAmb, and dia_e_valor adds the offline day and total. QrCodeV2 then hashes the
 * parameters after "?p=" with the CSC. QrCodeV3 returns the online form as it is, or signs the
 * offline parameters with the A1 certificate. PreencherInfNFeSupl picks the version. For v2
 * offline it first stores the infNFe digest in Signature.DigestValue, so infNFe must be complete
 * before it is called.
 */
#include "nfe/qrcode.h"

#include <openssl/sha.h>

#include "base/base64.h"
#include "base/date_time.h"
#include "nfe/assinatura.h"

namespace tarvik::nfe {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Each byte gives its high nibble and then its low nibble, as upper-case digits: byte 0x3A gives
// "3A". The output is always twice the input length.
std::string hex(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 15]);
  }
  return s;
}

std::string inicio(const TNFe& nfe, const TParametrosQrCode& p, char versao) {
  std::string s = p.URLQRCode + "?p=" + nfe.infNFe.Chave();
  s.push_back('|');
  s.push_back(versao);
  s.push_back('|');
  s += std::to_string(nfe.ide.tpAmb);
  return s;
}

// "|<dia>|<vNF>" of the offline forms.
std::string dia_e_valor(const TNFe& nfe) {
  // The day is written as two digits: day 7 gives "07", and day 16 with vNF 18.00 gives
  // "|16|18.00".
  int dia = base::DecodeDate(nfe.ide.dhEmi.valor).day;
  std::string s = "|";
  s.push_back(static_cast<char>('0' + dia / 10));
  s.push_back(static_cast<char>('0' + dia % 10));
  s += "|" + nfe.total.ICMSTot.vNF.ToFixed(2);
  return s;
}

}  // namespace

std::string IdTokenQrCode(std::string_view IdCSC) {
  size_t i = 0;
  while (i + 1 < IdCSC.size() && IdCSC[i] == '0') ++i;
  return std::string(IdCSC.substr(i));
}

std::string HashQrCode(std::string_view parametros, std::string_view CSC) {
  std::string dados(parametros);
  dados.append(CSC);
  unsigned char digest[SHA_DIGEST_LENGTH];
  // The 20-byte SHA-1 digest becomes 40 hex digits.
  SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), digest);
  return hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The hex is taken of the Base64 characters themselves, not of the decoded digest. A 28-character
// DigestValue gives 56 hex digits.
std::string DigValQrCode(std::string_view DigestValue) { return hex(DigestValue); }

std::string QrCodeV2(const TNFe& nfe, const TParametrosQrCode& p) {
  std::string url = inicio(nfe, p, '2');
  if (nfe.ide.tpEmis == 9) url += dia_e_valor(nfe) + "|" + DigValQrCode(nfe.Signature.DigestValue);
  url += "|" + IdTokenQrCode(p.IdCSC);
  // The hash covers everything after "?p=", from the key through cIdToken, pipes included. Neither
  // the URL nor the hash itself is part of it.
  std::string_view parametros = std::string_view(url).substr(url.find("?p=") + 3);
  std::string hash = HashQrCode(parametros, p.CSC);
  return url + "|" + hash;
}

std::string QrCodeV3(const TNFe& nfe, const TParametrosQrCode& p, const TCertificadoA1& cert) {
  std::string url = inicio(nfe, p, '3');
  if (nfe.ide.tpEmis != 9) return url;
  url += dia_e_valor(nfe);
  const TDest& d = nfe.dest;
  // tpIdDest is 1 for a CNPJ, 2 for a CPF, 3 for a foreign id, and left empty when there is no
  // consumer, which gives "||".
  if (!d.CNPJ.empty())
    url += "|1|" + d.CNPJ;
  else if (!d.CPF.empty())
    url += "|2|" + d.CPF;
  else if (!d.idEstrangeiro.empty())
    url += "|3|";  // the layout has no room for a foreign id here
  else
    url += "||";
  std::string_view parametros = std::string_view(url).substr(url.find("?p=") + 3);
  // The signed text is the same span after "?p=" that version 2 hashes. The Base64 signature
  // becomes the last field.
  return url + "|" + base::Base64Encode(cert.AssinarRsaSha1(parametros));
}

void PreencherInfNFeSupl(TNFe& nfe, const TParametrosQrCode& p, const TCertificadoA1& cert) {
  // Version 2 needs both IdCSC and CSC. If either one is blank, version 3 is used.
  bool v2 = !p.CSC.empty() && !p.IdCSC.empty();
  if (v2 && nfe.ide.tpEmis == 9) nfe.Signature.DigestValue = DigestInfNFe(nfe);
  nfe.infNFeSupl.qrCode = v2 ? QrCodeV2(nfe, p) : QrCodeV3(nfe, p, cert);
  nfe.infNFeSupl.urlChave = p.URLChave;
}

}  // namespace tarvik::nfe
