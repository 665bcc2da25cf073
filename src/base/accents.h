// Replacement of accented Latin letters by their plain letters.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::base {

// Every accented Latin-1 letter of UTF-8 text becomes its plain letter ("Ação" gives
// "Acao"); also "×" -> "x", "Ø"/"ø" -> "0", "Þ"/"þ" -> "b", "ß" -> "B", "÷" -> "/".
// Any other character is kept.
std::string StripAccents(std::string_view utf8);

// The plain replacement of a Latin-1 code point (0xC0..0xFF), or 0 when it has none.
char PlainLetter(unsigned code_point);

}  // namespace tarvik::base
