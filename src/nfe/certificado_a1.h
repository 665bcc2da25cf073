// TCertificadoA1: the company's A1 e-CNPJ certificate and private key, read from a
// PKCS#12 file with its password. Older files (RC2-40/3DES) are read through OpenSSL's
// legacy provider, loaded into a library context of this object alone. The password is
// used and forgotten; it never enters an error text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarvik::nfe {

class TCertificadoA1 {
 public:
  // Raises base::EPdvException ("Certificado A1: ...") for a missing or unreadable file,
  // a wrong password or a file without a key and its certificate.
  static TCertificadoA1 Carregar(const std::string& arquivo, std::string_view senha);

  TCertificadoA1(TCertificadoA1&&) noexcept;
  TCertificadoA1& operator=(TCertificadoA1&&) noexcept;
  ~TCertificadoA1();

  // The certificate, DER in Base64 (the signature's X509Certificate).
  std::string CertificadoBase64() const;
  // The CNPJ the certificate names: the ICP-Brasil otherName 2.16.76.1.3.3 of the
  // subject's alternative names, else the digits after the last ":" of the CN. Empty
  // when neither holds one.
  std::string CNPJ() const;
  // RSA-SHA1 signature of `dados` (raw bytes).
  std::string AssinarRsaSha1(std::string_view dados) const;

  // The certificate and the key in PEM (for a TLS client that takes files or memory).
  std::string CertificadoPem() const;
  std::string ChavePem() const;
  // The certificate and the key as a PKCS#12 (DER) under `senha`, for a TLS client
  // that takes only that form (Schannel). Triple DES, which every Windows reads.
  std::string Pkcs12(const std::string& senha) const;

 private:
  struct Dados;
  explicit TCertificadoA1(std::unique_ptr<Dados> dados);
  std::unique_ptr<Dados> dados_;
};

}  // namespace tarvik::nfe
