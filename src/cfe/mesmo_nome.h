// Tag names compared byte for byte without a call into the C library: they are too
// short for one to pay. The writer and the reader's table both compare them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvik::cfe {

// a == b for the short names of tags, without a call into the C library: by words
// that overlap in the middle, where the bytes are the same.
inline bool MesmoNome(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  auto iguais = [&](size_t at, auto palavra) {
    decltype(palavra) x, y;
    std::memcpy(&x, a.data() + at, sizeof x);
    std::memcpy(&y, b.data() + at, sizeof y);
    return x == y;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (!iguais(i, uint64_t{})) return false;
    return iguais(n - 8, uint64_t{});
  }
  if (n >= 4) return iguais(0, uint32_t{}) && iguais(n - 4, uint32_t{});
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// text.starts_with(prefix), for tag names.
inline bool ComecaCom(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && MesmoNome(text.substr(0, prefix.size()), prefix);
}

}  // namespace tarvik::cfe
