/*
 * Computes SHA-256 with Windows CNG. The constructor opens a SHA-256 algorithm provider and a hash
 * object made from it, Update feeds the data in pieces, and Finish writes the 32-byte result.
 * State destroys the hash before closing the provider.
 */
#include <windows.h>
// After windows.h.
#include <bcrypt.h>

#include <new>

#include "platform/sha256.h"

namespace tarvik::platform {

// The provider outlives the hash made from it.
struct Sha256::State {
  // Both handles stay null until opened, so after a partial failure the destructor releases only
  // what was opened.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

// Any nonzero status becomes std::bad_alloc; state_ is already built, so its destructor still
// releases whatever opened.
Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0)
    throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    // BCryptHashData takes a ULONG length, so input goes in pieces of at most 2^30 bytes; 3 GiB
    // takes three calls.
    ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece,
                   0);
    bytes.remove_prefix(piece);
  }
}

std::string Sha256::Finish() {
  std::string digest(32, '\0');
  BCryptFinishHash(state_->hash, reinterpret_cast<PUCHAR>(digest.data()), 32, 0);
  return digest;
}

}  // namespace tarvik::platform
