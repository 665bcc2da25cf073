/*
 * Wraps OpenSSL and the shared Base64 helpers for the signature and QR checks: SHA-1 digests,
 * upper-case hex, and the CNPJ a certificate carries, taken first from its ICP-Brasil
 * subjectAltName entry, else from the tail of its CN.
 */
#include "cripto.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "crypto.h"

namespace autorizador {
namespace {

bool SoDigitos(const std::string& texto, size_t tamanho) {
  return texto.size() == tamanho &&
         std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Returns the first otherName of type 2.16.76.1.3.3 whose string value is exactly 14 digits; the
// OID object and the name stack are freed before returning.
std::string CnpjDoNomeAlternativo(X509* certificado) {
  auto* nomes = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr));
  if (!nomes) return "";
  std::string cnpj;
  // The argument 1 makes OpenSSL accept only the dotted numeric form.
  ASN1_OBJECT* oid = OBJ_txt2obj("2.16.76.1.3.3", 1);
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.empty(); ++i) {
    GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
    if (nome->type != GEN_OTHERNAME || OBJ_cmp(nome->d.otherName->type_id, oid)) continue;
    ASN1_TYPE* valor = nome->d.otherName->value;
    if (valor->type == V_ASN1_OCTET_STRING || valor->type == V_ASN1_UTF8STRING ||
        valor->type == V_ASN1_PRINTABLESTRING || valor->type == V_ASN1_IA5STRING) {
      const ASN1_STRING* texto = valor->value.asn1_string;
      std::string digitos(reinterpret_cast<const char*>(ASN1_STRING_get0_data(texto)),
                          ASN1_STRING_length(texto));
      if (SoDigitos(digitos, 14)) cnpj = digitos;
    }
  }
  ASN1_OBJECT_free(oid);
  GENERAL_NAMES_free(nomes);
  return cnpj;
}

}  // namespace

std::string Base64(std::string_view bytes) { return satemu::Base64(bytes); }

bool DecodificarBase64(std::string_view texto, std::string* bytes) {
  std::string limpo;
  for (char c : texto)
    if (!std::isspace(static_cast<unsigned char>(c))) limpo += c;
  return satemu::DecodeBase64(limpo, bytes);
}

std::string Sha1(std::string_view dados) {
  unsigned char resumo[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), resumo);
  return std::string(reinterpret_cast<char*>(resumo), sizeof resumo);
}

// Each byte becomes two digits, high nibble first: 0x3A gives "3A", so the 20 SHA-1 bytes give 40
// characters.
std::string HexMaiusculo(std::string_view bytes) {
  static const char kDigitos[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigitos[c >> 4];
    hex += kDigitos[c & 15];
  }
  return hex;
}

std::string Sha1HexMaiusculo(std::string_view dados) { return HexMaiusculo(Sha1(dados)); }

std::string CnpjDoCertificado(X509* certificado) {
  if (!certificado) return "";
  std::string cnpj = CnpjDoNomeAlternativo(certificado);
  if (!cnpj.empty()) return cnpj;
  // The CN goes into a zeroed 512-byte buffer; a non-positive result means no CN, and the text
  // after the last ':' counts only if it is 14 digits.
  char cn[512] = {};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(certificado), NID_commonName, cn,
                                sizeof cn) <= 0)
    return "";
  std::string texto = cn;
  size_t dois_pontos = texto.rfind(':');
  if (dois_pontos == std::string::npos) return "";
  cnpj = texto.substr(dois_pontos + 1);
  return SoDigitos(cnpj, 14) ? cnpj : "";
}

}  // namespace autorizador
