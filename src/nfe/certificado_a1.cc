#include "nfe/certificado_a1.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstdio>
#include <mutex>

#include "base/exceptions.h"
#include "base/file_util.h"

namespace tarvik::nfe {
namespace {

// The legacy provider beside the default one, for the process's lifetime (OpenSSL keeps
// providers per library context; this is the default context's).
void CarregarProvedorLegado() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
  });
}

PKCS12* LerPkcs12(const std::string& conteudo) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(conteudo.data());
  return d2i_PKCS12(nullptr, &p, static_cast<long>(conteudo.size()));
}

bool Abrir(const std::string& conteudo, const std::string& senha, EVP_PKEY** chave,
           X509** certificado, STACK_OF(X509) * *cadeia) {
  PKCS12* pkcs12 = LerPkcs12(conteudo);
  if (!pkcs12) return false;
  bool ok = PKCS12_parse(pkcs12, senha.c_str(), chave, certificado, cadeia) == 1;
  PKCS12_free(pkcs12);
  return ok && *chave && *certificado;
}

}  // namespace

TCertificadoA1::TCertificadoA1(const std::string& arquivo, const std::string& senha) {
  std::string conteudo;
  try {
    conteudo = base::ReadWholeFile(arquivo);
  } catch (const std::exception&) {
    throw base::EPdvException("certificado A1 não encontrado: " + arquivo);
  }
  STACK_OF(X509)* cadeia = nullptr;
  if (!Abrir(conteudo, senha, &chave_, &certificado_, &cadeia)) {
    ERR_clear_error();
    CarregarProvedorLegado();
    if (!Abrir(conteudo, senha, &chave_, &certificado_, &cadeia)) {
      ERR_clear_error();
      EVP_PKEY_free(chave_);
      X509_free(certificado_);
      sk_X509_pop_free(cadeia, X509_free);
      throw base::EPdvException("certificado A1 inválido ou senha incorreta: " + arquivo);
    }
  }
  cadeia_ = cadeia;
}

TCertificadoA1::~TCertificadoA1() {
  EVP_PKEY_free(chave_);
  X509_free(certificado_);
  sk_X509_pop_free(static_cast<STACK_OF(X509)*>(cadeia_), X509_free);
}

int TCertificadoA1::QuantidadeCadeia() const {
  return cadeia_ ? sk_X509_num(static_cast<STACK_OF(X509)*>(cadeia_)) : 0;
}

X509* TCertificadoA1::Cadeia(int i) const {
  return sk_X509_value(static_cast<STACK_OF(X509)*>(cadeia_), i);
}

}  // namespace tarvik::nfe
