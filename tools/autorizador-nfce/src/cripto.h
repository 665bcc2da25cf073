// OpenSSL pieces of the stand-in: Base64, SHA-1, and the CNPJ a certificate names.
#pragma once

#include <string>
#include <string_view>

typedef struct x509_st X509;

namespace autorizador {

std::string Base64(std::string_view bytes);
// Decodes Base64, ignoring whitespace (signed documents may wrap lines); false on bad text.
bool DecodificarBase64(std::string_view texto, std::string* bytes);
std::string Sha1(std::string_view dados);
std::string Sha1HexMaiusculo(std::string_view dados);
std::string HexMaiusculo(std::string_view bytes);

// The CNPJ of an e-CNPJ certificate: the ICP-Brasil otherName 2.16.76.1.3.3 of its
// subjectAltName, else the digits after the last ':' of its CN ("NAME:CNPJ"); "" if none.
std::string CnpjDoCertificado(X509* certificado);

}  // namespace autorizador
