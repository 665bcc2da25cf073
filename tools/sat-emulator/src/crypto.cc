/*
 * Creates and loads the emulator's RSA key and self-signed certificate, signs data with that key,
 * and supplies the Base64, SHA-256 and random-digit helpers the documents use. Signer::Open
 * creates the PEM pair through MakeKeyAndCertificate and WritePem when the certificate is missing.
 * It then looks in a process-wide SignerCache keyed by folder and certificate stamp, and calls
 * Load only on a miss. A Signer owns its EVP_PKEY and frees it in its destructor. Callers share it
 * through shared_ptr, so a holder keeps its Signer alive even after a newer entry replaces it in
 * the cache.
 */
#include "crypto.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/stat.h>  // chmod

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "file_stamp.h"

namespace satemu {
namespace {

// These deleters let unique_ptr release the FILE and OpenSSL objects on every early return below.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Cert = std::unique_ptr<X509, CertFree>;
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Appends one UTF-8 entry to the subject. The -1 length lets OpenSSL measure the string up to its
// NUL, and loc -1 with set 0 adds the entry as a new RDN at the end. The result is ignored.
void AddName(X509_NAME* name, const char* field, const std::string& value) {
  X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
}

// Writes through a temporary name so that a reader never sees half a file.
bool WritePem(const std::string& path, bool secret, int (*write)(FILE*, void*), void* object) {
  std::string temporary = path + ".tmp";
  File file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return false;
#if !defined(_WIN32)  // Windows files carry no such permissions
  // The permissions are set on the still-empty file before the key is written into it, so the
  // secret is never on disk with wider access.
  if (secret) chmod(temporary.c_str(), 0600);
#else
  (void)secret;
#endif
  // The callback must return exactly 1, and a failed flush also fails the call, so neither a short
  // write nor a buffered error reaches the rename.
  bool ok = write(file.get(), object) == 1;
  ok = std::fflush(file.get()) == 0 && ok;
  // The handle is closed before the rename, which Windows needs before it can move the file.
  file.reset();
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, path, ec);  // replaces `path`, on Windows too
  return ok && !ec;
}

bool MakeKeyAndCertificate(const std::string& key_path, const std::string& cert_path,
                           const std::string& serial, const std::string& cnpj) {
  // The key comes first, then an X.509 v3 certificate (the version field counts from 0, so 2 means
  // v3) with a random 64-bit serial.
  Key key(EVP_RSA_gen(2048));
  if (!key) return false;
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  unsigned char serial_bytes[8];
  RAND_bytes(serial_bytes, sizeof serial_bytes);
  // Clearing the top bit keeps the serial positive as an ASN.1 INTEGER, so it encodes in eight
  // bytes without a leading sign byte.
  serial_bytes[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // The certificate is valid from one day before now until ten years ahead, so a clock running
  // slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  AddName(name, "serialNumber", serial);
  AddName(name, "C", "BR");
  AddName(name, "O", "Emulador SAT - sem valor fiscal");
  AddName(name, "CN", "EMULADOR SAT:" + cnpj);
  // The issuer is the subject itself and the key signs its own certificate, which makes it
  // self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;
  // The lambdas capture nothing, so they convert to the plain function pointer that WritePem
  // takes.
  auto write_key = [](FILE* f, void* k) {
    return PEM_write_PrivateKey(f, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                nullptr);
  };
  auto write_cert = [](FILE* f, void* c) { return PEM_write_X509(f, static_cast<X509*>(c)); };
  // The certificate goes last: its presence marks a complete pair.
  return WritePem(key_path, true, write_key, key.get()) &&
         WritePem(cert_path, false, write_cert, cert.get());
}

// Loaded key pairs by folder. Loading costs more than signing (the RSA blinding
// is set up per key object), so a pair is loaded once per process.
class SignerCache {
 public:
  // Returns the cached signer only when the stored stamp equals `stamp`. A rewritten certificate
  // changes the stamp and misses, and Keep then overwrites the entry.
  std::shared_ptr<const Signer> Find(const std::string& dir, int64_t stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(dir);
    return it != entries_.end() && it->second.first == stamp ? it->second.second : nullptr;
  }
  void Keep(const std::string& dir, int64_t stamp, std::shared_ptr<const Signer> signer) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[dir] = {stamp, std::move(signer)};
  }

 private:
  std::mutex mutex_;
  // Maps each folder to the stamp of its certificate and the signer loaded from it.
  std::map<std::string, std::pair<int64_t, std::shared_ptr<const Signer>>> entries_;
};

// This function-local static is built on first use, and C++ makes its initialization thread-safe.
SignerCache& Signers() {
  static SignerCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const Signer> Signer::Open(const std::string& dir, const std::string& serial,
                                           const std::string& cnpj, std::string* error) {
  std::string key_path = dir + "/chave.pem";
  std::string cert_path = dir + "/certificado.pem";
  // Only a missing certificate triggers creation, so a folder with a certificate is taken as
  // holding a complete pair. If the key file is absent there, the failure surfaces in Load.
  if (!std::filesystem::exists(cert_path) &&
      !MakeKeyAndCertificate(key_path, cert_path, serial, cnpj)) {
    *error = "Não foi possível criar o certificado do emulador em " + dir;
    return nullptr;
  }
  // The stamp is read after any creation, so a freshly made pair is cached under its own stamp.
  int64_t stamp = FileStamp(cert_path);
  if (std::shared_ptr<const Signer> cached = Signers().Find(dir, stamp)) return cached;
  std::shared_ptr<const Signer> signer = Load(key_path, cert_path, error);
  if (signer) Signers().Keep(dir, stamp, signer);
  return signer;
}

std::shared_ptr<const Signer> Signer::Load(const std::string& key_path,
                                           const std::string& cert_path, std::string* error) {
  const std::string dir = std::filesystem::path(cert_path).parent_path().string();
  File key_file(std::fopen(key_path.c_str(), "rb"));
  File cert_file(std::fopen(cert_path.c_str(), "rb"));
  if (!key_file || !cert_file) {
    *error = "Não foi possível ler a chave do emulador em " + dir;
    return nullptr;
  }
  Key key(PEM_read_PrivateKey(key_file.get(), nullptr, nullptr, nullptr));
  Cert cert(PEM_read_X509(cert_file.get(), nullptr, nullptr, nullptr));
  if (!key || !cert) {
    *error = "Chave ou certificado do emulador ilegível em " + dir;
    return nullptr;
  }
  unsigned char* der = nullptr;
  // With `der` null, i2d_X509 allocates the DER buffer itself, and it is released with
  // OPENSSL_free after encoding.
  int length = i2d_X509(cert.get(), &der);
  if (length <= 0) {
    *error = "Certificado do emulador ilegível em " + dir;
    return nullptr;
  }
  std::string base64 = Base64(std::string_view(reinterpret_cast<char*>(der), length));
  OPENSSL_free(der);
  // The Signer takes the raw key out of the unique_ptr and frees it in its own destructor.
  return std::shared_ptr<const Signer>(new Signer(key.release(), std::move(base64)));
}

Signer::Signer(EVP_PKEY* key, std::string certificate_base64)
    : key_(key), certificate_base64_(std::move(certificate_base64)) {}

Signer::~Signer() { EVP_PKEY_free(key_); }

std::string Signer::Sign(std::string_view data) const {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  size_t length = 0;
  // Signing takes two passes: the first call with a null buffer reports the largest signature
  // size, and the second writes the signature and sets `length` to its real size. Any failure
  // returns an empty string.
  if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    return "";
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    return "";
  }
  signature.resize(length);
  return Base64(signature);
}

std::string Base64(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a NUL. For 5 bytes the
  // buffer is 4*((5+2)/3)+1 = 9, and it is then resized to the 8 characters reported.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n);
  return out;
}

bool DecodeBase64(std::string_view text, std::string* bytes) {
  // Length and alphabet are checked before OpenSSL sees the text: the length must be a multiple of
  // 4, and only letters, digits, '+', '/' and '=' pass.
  if (text.size() % 4 != 0) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') {
      return false;
    }
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes, so up to two trailing '=' are subtracted. For
  // example, "QQ==" decodes to 3 bytes, minus 2 for padding, leaving 1.
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  out.resize(n - padding);
  *bytes = std::move(out);
  return true;
}

// A SHA-256 digest is 32 bytes, which gives 44 Base64 characters.
std::string Sha256Base64(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  return Base64(std::string_view(reinterpret_cast<char*>(digest), length));
}

std::string RandomDigits(int n) {
  std::string digits;
  while (static_cast<int>(digits.size()) < n) {
    unsigned char byte;
    RAND_bytes(&byte, 1);
    // Bytes 250 to 255 are discarded, so each digit comes from exactly 25 of the 250 accepted
    // values and low digits get no bias.
    if (byte < 250) digits.push_back(static_cast<char>('0' + byte % 10));
  }
  return digits;
}

}  // namespace satemu
