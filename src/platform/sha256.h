// SHA-256 digests, fed in pieces: the system's own (CNG) on Windows, OpenSSL elsewhere.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tarvik::platform {

class Sha256 {
 public:
  Sha256();  // raises std::bad_alloc when the system cannot start a digest
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::string_view bytes);
  // The 32 bytes of the digest of everything given; the object is spent afterwards.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::platform
