#include "base/accents.h"

namespace tarvik::base {

char PlainLetter(unsigned code) {
  // U+00C0 .. U+00FF, one entry each.
  static constexpr char kPlain[] =
      "AAAAAAACEEEEIIII"   // C0-CF
      "DNOOOOOx0UUUUYbB"   // D0-DF
      "aaaaaaaceeeeiiii"   // E0-EF
      "onooooo/0uuuuyby";  // F0-FF
  if (code < 0xC0 || code > 0xFF) return 0;
  return kPlain[code - 0xC0];
}

std::string StripAccents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Latin-1 letters are two-byte sequences C3 80 .. C3 BF.
    if (c == 0xC3 && i + 1 < text.size()) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        out += PlainLetter(0xC0 + (next - 0x80));
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace tarvik::base
