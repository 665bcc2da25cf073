// The device's key pair and certificate, and the digests, signatures and Base64
// of its documents (OpenSSL).
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace satemu {

class Signer {
 public:
  // Loads "chave.pem" and "certificado.pem" from `dir`; on first use makes a
  // 2048-bit RSA key and a self-signed certificate naming the emulator. A loaded
  // pair is kept for the process while its certificate file stays the same.
  static std::shared_ptr<const Signer> Open(const std::string& dir, const std::string& serial,
                                            const std::string& cnpj, std::string* error);
  ~Signer();

  // RSA PKCS#1 v1.5 signature with SHA-256, in Base64.
  std::string Sign(std::string_view data) const;
  // The certificate (DER) in Base64.
  const std::string& CertificateBase64() const { return certificate_base64_; }

 private:
  Signer(EVP_PKEY* key, std::string certificate_base64);
  static std::shared_ptr<const Signer> Load(const std::string& key_path,
                                            const std::string& cert_path, std::string* error);
  EVP_PKEY* key_;
  std::string certificate_base64_;
};

std::string Base64(std::string_view bytes);
// Strict RFC 4648 decoding; fails on bad characters or length.
bool DecodeBase64(std::string_view text, std::string* bytes);
std::string Sha256Base64(std::string_view data);
// `n` random decimal digits.
std::string RandomDigits(int n);

}  // namespace satemu
