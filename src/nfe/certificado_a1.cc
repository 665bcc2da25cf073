/*
 * Loads an A1 certificate from a PKCS#12 file into its own OpenSSL library context and uses it to
 * export and sign. Carregar builds a Dados holding the context, its providers, the key and the
 * certificate, and every later call reads that Dados. Signing and PKCS#12 export make the context
 * the thread's default for their duration through ContextoDaThread. Failures raise
 * base::EPdvException through falha, which empties OpenSSL's error queue first.
 */
#include "nfe/certificado_a1.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include "base/base64.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"

namespace tarvik::nfe {
namespace {

// Deleters for each OpenSSL type held by Ptr; the certificate stack frees its members too.
struct Libera {
  void operator()(OSSL_LIB_CTX* p) const { OSSL_LIB_CTX_free(p); }
  void operator()(OSSL_PROVIDER* p) const { OSSL_PROVIDER_unload(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
  void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
};
template <class T>
using Ptr = std::unique_ptr<T, Libera>;

// Clearing the queue keeps this failure's OpenSSL errors from being read by later, unrelated
// calls.
[[noreturn]] void falha(const std::string& motivo) {
  ERR_clear_error();
  throw base::EPdvException("Certificado A1: " + motivo);
}

// Makes `ctx` the calling thread's default library context while alive: PKCS#12
// decryption and signing fetch their algorithms from the default context.
class ContextoDaThread {
 public:
  // OSSL_LIB_CTX_set0_default returns the previous default, which the destructor puts back.
  explicit ContextoDaThread(OSSL_LIB_CTX* ctx) : anterior_(OSSL_LIB_CTX_set0_default(ctx)) {}
  ~ContextoDaThread() { OSSL_LIB_CTX_set0_default(anterior_); }
  ContextoDaThread(const ContextoDaThread&) = delete;
  ContextoDaThread& operator=(const ContextoDaThread&) = delete;

 private:
  OSSL_LIB_CTX* anterior_;
};

std::string pem(int (*escreve)(BIO*, void*), void* objeto) {
  Ptr<BIO> bio(BIO_new(BIO_s_mem()));
  if (!bio || !escreve(bio.get(), objeto)) falha("não foi possível exportar");
  char* dados = nullptr;
  // The data points into the BIO's own buffer, so it is copied before the BIO is freed.
  long n = BIO_get_mem_data(bio.get(), &dados);
  return std::string(dados, static_cast<size_t>(n));
}

}  // namespace

struct TCertificadoA1::Dados {
  // Declared first, freed last: the key and certificate belong to its providers.
  Ptr<OSSL_LIB_CTX> ctx;
  Ptr<OSSL_PROVIDER> padrao, legado;
  Ptr<EVP_PKEY> chave;
  Ptr<X509> certificado;
};

TCertificadoA1::TCertificadoA1(std::unique_ptr<Dados> dados) : dados_(std::move(dados)) {}
TCertificadoA1::TCertificadoA1(TCertificadoA1&&) noexcept = default;
TCertificadoA1& TCertificadoA1::operator=(TCertificadoA1&&) noexcept = default;
TCertificadoA1::~TCertificadoA1() {
  if (!dados_) return;
  // Key and certificate before the providers and the context.
  dados_->chave.reset();
  dados_->certificado.reset();
  dados_->legado.reset();
  dados_->padrao.reset();
}

TCertificadoA1 TCertificadoA1::Carregar(const std::string& arquivo, std::string_view senha) {
  if (arquivo.empty()) falha("arquivo não configurado");
  std::string conteudo;
  try {
    conteudo = base::ReadWholeFile(arquivo);
  } catch (const std::exception&) {
    falha("não foi possível ler " + arquivo);
  }
  auto d = std::make_unique<Dados>();
  d->ctx.reset(OSSL_LIB_CTX_new());
  if (!d->ctx) falha("sem memória");
  d->padrao.reset(OSSL_PROVIDER_load(d->ctx.get(), "default"));
  // Only the default provider is required; a failed legacy load just leaves legado null.
  d->legado.reset(OSSL_PROVIDER_load(d->ctx.get(), "legacy"));  // absent: modern files only
  if (!d->padrao) falha("provedor padrão do OpenSSL indisponível");

  // d2i_PKCS12 and PKCS12_parse fetch their ciphers from this context while it is the default.
  ContextoDaThread contexto(d->ctx.get());
  const auto* p = reinterpret_cast<const unsigned char*>(conteudo.data());
  Ptr<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(conteudo.size())));
  if (!p12) falha(arquivo + " não é um arquivo PKCS#12");
  // The copy gives PKCS12_parse a NUL-terminated password and is wiped right after.
  std::string senha_c(senha);
  EVP_PKEY* chave = nullptr;
  X509* certificado = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  int ok = PKCS12_parse(p12.get(), senha_c.c_str(), &chave, &certificado, &cadeia);
  OPENSSL_cleanse(senha_c.data(), senha_c.size());
  // Whatever PKCS12_parse returned is owned before ok is checked, so partial outputs are freed on
  // failure; the chain is discarded.
  Ptr<STACK_OF(X509)> cadeia_dona(cadeia);
  d->chave.reset(chave);
  d->certificado.reset(certificado);
  if (!ok) falha("senha incorreta ou arquivo ilegível: " + arquivo);
  if (!d->chave || !d->certificado) falha(arquivo + " não tem a chave e o certificado");
  // X509_check_private_key answers 1 only when the key matches the certificate.
  if (X509_check_private_key(d->certificado.get(), d->chave.get()) != 1)
    falha("a chave não corresponde ao certificado em " + arquivo);
  ERR_clear_error();
  return TCertificadoA1(std::move(d));
}

std::string TCertificadoA1::CertificadoBase64() const {
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the DER buffer, which is freed with OPENSSL_free once
  // copied.
  int n = i2d_X509(dados_->certificado.get(), &der);
  if (n <= 0) falha("não foi possível exportar o certificado");
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return base::Base64Encode(bytes);
}

// Looks first in the subject alternative names, then in the common name; empty when neither yields
// a CNPJ.
std::string TCertificadoA1::CNPJ() const {
  // ICP-Brasil: otherName 2.16.76.1.3.3 holds the CNPJ.
  Ptr<GENERAL_NAMES> nomes(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(dados_->certificado.get(), NID_subject_alt_name, nullptr, nullptr)));
  if (nomes) {
    // no_name 1 parses only the dotted number; the object is freed on both the found and the
    // not-found paths.
    ASN1_OBJECT* oid = OBJ_txt2obj("2.16.76.1.3.3", 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
      GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes.get(), i);
      if (nome->type != GEN_OTHERNAME || OBJ_cmp(nome->d.otherName->type_id, oid) != 0) continue;
      ASN1_TYPE* valor = nome->d.otherName->value;
      // Only these string encodings are read; a match of another type is skipped and the search
      // goes on.
      if (valor->type == V_ASN1_OCTET_STRING || valor->type == V_ASN1_UTF8STRING ||
          valor->type == V_ASN1_PRINTABLESTRING || valor->type == V_ASN1_IA5STRING) {
        const ASN1_STRING* s = valor->value.asn1_string;
        std::string texto(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                          static_cast<size_t>(ASN1_STRING_length(s)));
        ASN1_OBJECT_free(oid);
        return base::Somente_Numeros(texto);
      }
    }
    ASN1_OBJECT_free(oid);
  }
  // Zeroed so a subject without a common name gives an empty string; a longer name is cut at 255
  // characters.
  char cn[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(dados_->certificado.get()), NID_commonName, cn,
                            sizeof cn);
  std::string_view texto(cn);
  // The number is taken after the last colon: "EMPRESA LTDA:61099008000141" gives
  // "61099008000141", 14 digits, which is kept; any other count of digits gives an empty string.
  size_t dois_pontos = texto.rfind(':');
  if (dois_pontos == std::string_view::npos) return {};
  std::string numeros = base::Somente_Numeros(texto.substr(dois_pontos + 1));
  return numeros.size() == 14 ? numeros : std::string();
}

std::string TCertificadoA1::AssinarRsaSha1(std::string_view dados) const {
  ContextoDaThread contexto(dados_->ctx.get());
  Ptr<EVP_MD_CTX> md(EVP_MD_CTX_new());
  size_t tamanho = 0;
  // The first EVP_DigestSign, with a null buffer, only sets tamanho to the largest signature size.
  if (!md ||
      EVP_DigestSignInit_ex(md.get(), nullptr, "SHA1", dados_->ctx.get(), nullptr,
                            dados_->chave.get(), nullptr) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &tamanho,
                     reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1)
    falha("não foi possível assinar");
  std::string assinatura(tamanho, '\0');
  // The second call writes the signature and sets tamanho to its real length.
  if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                     reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1)
    falha("não foi possível assinar");
  assinatura.resize(tamanho);
  return assinatura;
}

std::string TCertificadoA1::CertificadoPem() const {
  return pem([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); },
             dados_->certificado.get());
}

// No cipher and no password are given, so the key is written unencrypted.
std::string TCertificadoA1::ChavePem() const {
  return pem(
      [](BIO* b, void* k) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                        nullptr);
      },
      dados_->chave.get());
}

std::string TCertificadoA1::Pkcs12(const std::string& senha) const {
  ContextoDaThread contexto(dados_->ctx.get());
  // Both the key and the certificate bags are encrypted with this 3DES scheme; the iteration
  // counts and key type left at zero take PKCS12_create's defaults.
  const int cifra = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
  Ptr<PKCS12> p12(PKCS12_create(senha.c_str(), nullptr, dados_->chave.get(),
                                dados_->certificado.get(), nullptr, cifra, cifra, 0, 0, 0));
  // i2d_PKCS12 with a null output only measures the length; the second call writes into der,
  // advancing saida.
  const int n = p12 ? i2d_PKCS12(p12.get(), nullptr) : -1;
  if (n <= 0) falha("não foi possível exportar");
  std::string der(static_cast<size_t>(n), '\0');
  auto* saida = reinterpret_cast<unsigned char*>(der.data());
  i2d_PKCS12(p12.get(), &saida);
  return der;
}

}  // namespace tarvik::nfe
