// Small text helpers over UTF-8 strings. "Blank" means the ASCII space and the
// control characters up to 0x20, as the platform's Trim has it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::base {

std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// ASCII letters only; other bytes are kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive

// Every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The bytes as lower-case hexadecimal digits, two per byte.
std::string HexLower(std::string_view bytes);

// The value of the first "Name=Value" line of `lines` whose name (trimmed) is `name`
// without regard to case; "" when none.
std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name);

// The five markup characters & < > " ' as entities, for text placed in HTML or XML.
std::string EscapeMarkup(std::string_view text);

// The digits 0-9 of a text, in order ("12.345.678/0001-95" gives "12345678000195").
std::string Somente_Numeros(std::string_view text);
bool IsAllDigits(std::string_view text);  // false for the empty text

// Number of characters (code points) of UTF-8 text.
size_t Utf8Length(std::string_view text);

// Padded with `fill` to `width` characters; longer texts are returned unchanged.
std::string PadLeft(std::string_view text, size_t width, char fill = ' ');
std::string PadRight(std::string_view text, size_t width, char fill = ' ');

}  // namespace tarvik::base
