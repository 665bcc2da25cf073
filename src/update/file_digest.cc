/*
 * Computes a file's SHA-256 by streaming it through platform::Sha256 in 64 KiB reads, and compares
 * hexadecimal digests.
 */
#include "update/file_digest.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/text.h"
#include "platform/sha256.h"

namespace tarvik::update {
namespace {

// The message takes strerror(errno), so it describes the last failed call before it.
[[noreturn]] void fail(const std::filesystem::path& path) {
  throw base::EFileError("Erro ao ler o arquivo \"" + path.string() +
                         "\": " + std::strerror(errno));
}

}  // namespace

std::string FileSha256(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail(path);
  platform::Sha256 digest;
  std::vector<char> buffer(1 << 16);
  // The last read is usually short and sets eof; its gcount bytes still go in, and a read of zero
  // bytes adds nothing.
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.Update(std::string_view(buffer.data(), static_cast<size_t>(file.gcount())));
  }
  // eof ends the loop normally; only bad() marks a read that failed.
  if (file.bad()) fail(path);
  return base::HexLower(digest.Finish());
}

bool DigestMatches(const std::string& actual, const std::string& expected) {
  return !expected.empty() && base::SameText(actual, expected);
}

}  // namespace tarvik::update
