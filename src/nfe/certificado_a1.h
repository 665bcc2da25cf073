// The company's A1 certificate: a PKCS#12 file with its password, read with OpenSSL.
// Older files (RC2/3DES) need OpenSSL 3's legacy provider, loaded only when the default
// one cannot read the file. The password is used once and never kept or reported.
#pragma once

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace tarvik::nfe {

class TCertificadoA1 {
 public:
  // Throws base::EPdvException naming the file (never the password) when it cannot be
  // read or opened with the password.
  TCertificadoA1(const std::string& arquivo, const std::string& senha);
  ~TCertificadoA1();
  TCertificadoA1(const TCertificadoA1&) = delete;
  TCertificadoA1& operator=(const TCertificadoA1&) = delete;

  X509* Certificado() const { return certificado_; }
  EVP_PKEY* Chave() const { return chave_; }
  // The CA certificates the file carries (may be empty), for the TLS chain.
  int QuantidadeCadeia() const;
  X509* Cadeia(int i) const;

 private:
  X509* certificado_ = nullptr;
  EVP_PKEY* chave_ = nullptr;
  void* cadeia_ = nullptr;  // STACK_OF(X509)*
};

}  // namespace tarvik::nfe
