#include "update/file_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/text.h"

namespace tarvik::update {
namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

[[noreturn]] void fail(const std::filesystem::path& path) {
  throw base::EFileError("Erro ao ler o arquivo \"" + path.string() +
                         "\": " + std::strerror(errno));
}

}  // namespace

std::string FileSha256(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail(path);
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    throw std::bad_alloc();
  std::vector<char> buffer(1 << 16);
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(file.gcount()));
  }
  if (file.bad()) fail(path);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  return base::HexLower(std::string_view(reinterpret_cast<const char*>(digest), size));
}

bool DigestMatches(const std::string& actual, const std::string& expected) {
  return !expected.empty() && base::SameText(actual, expected);
}

}  // namespace tarvik::update
