#include "base/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace tarvik::base {

std::string Base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // Line breaks and blanks are skipped; most texts have none and are read in place.
  auto branco = [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; };
  std::string sem_brancos;
  std::string_view clean = text;
  if (std::any_of(text.begin(), text.end(), branco)) {
    sem_brancos.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(sem_brancos),
                 [&](char c) { return !branco(c); });
    clean = sem_brancos;
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  if (clean.empty()) return std::string();
  std::string out(clean.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes; drop them.
  size_t padding = 0;
  if (clean.back() == '=') ++padding;
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
  // A "=" anywhere but the end is not Base64.
  if (clean.find('=') < clean.size() - padding) return std::nullopt;
  out.resize(static_cast<size_t>(written) - padding);
  return out;
}

}  // namespace tarvik::base
