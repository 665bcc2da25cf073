/*
 * Converts UTF-8 to UTF-16 with a leading byte-order mark, in either byte order; code points above
 * 0xFFFF become surrogate pairs.
 */
#include "testutil/utf16.h"

namespace tarvik::testutil {

std::string Utf16(const std::string& utf8, bool big_endian) {
  std::string out;
  auto unit = [&](unsigned u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  unit(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // E.g. "é" (C3 A9): length 2, 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    unsigned code = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += length;
    if (code < 0x10000) {
      unit(code);
    } else {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace tarvik::testutil
