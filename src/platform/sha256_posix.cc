/*
 * Computes SHA-256 through OpenSSL's EVP interface. The constructor allocates and initialises a
 * digest context kept in State, Update feeds bytes into it, and Finish writes the digest; State's
 * destructor frees the context.
 */
#include <openssl/evp.h>

#include <new>

#include "platform/sha256.h"

namespace tarvik::platform {

struct Sha256::State {
  // Null when allocation fails, which the constructor checks.
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context, digest, &size);
  // EVP sets `size` to the digest's length, 32 for SHA-256.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace tarvik::platform
