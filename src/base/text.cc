/*
 * Text helpers that work on bytes without decoding UTF-8. Blanks and case mapping touch only ASCII
 * bytes, so multi-byte characters pass through unchanged. Lengths and padding count only the bytes
 * that start a character.
 */
#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace tarvik::base {
namespace {

// The unsigned compare keeps UTF-8 bytes of 0x80 and above, which are negative as signed char,
// from being taken as blank.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Only a-z and A-Z shift by 32, so the bytes of accented letters stay as they are and "ç" keeps
// its case.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return std::string(text);
}

std::string TrimRight(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // Texts of different byte lengths never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // The high nibble comes first, so the byte 0xA5 gives "a5".
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` returns the text unchanged, since searching for it would match at every
  // position without end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // The search resumes after each match, so matches never overlap and inserted `to` text is never
  // searched: ReplaceAll("aaa", "aa", "b") gives "ba".
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string Somente_Numeros(std::string_view text) {
  // Digits are written in place and the string is shrunk to the count found.
  std::string out(text.size(), '\0');  // one allocation at most
  size_t n = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') out[n++] = c;
  out.resize(n);
  return out;
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

size_t Utf8Length(std::string_view text) {
  // Every byte but the continuation bytes (10xxxxxx) begins a character. Those are
  // counted a word at a time: the high bit of each moved to the byte's low bit, the
  // bytes of four words added up and then summed by one multiplication.
  constexpr uint64_t kAltos = 0x8080808080808080ULL;
  constexpr uint64_t kUns = 0x0101010101010101ULL;
  auto marcas = [](const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // Bit 7 of each byte of word << 1 is that byte's bit 6, so a byte keeps its mark only when it
    // is 10xxxxxx. Shifting right by 7 puts each mark in its byte's low bit, and memcpy reads the
    // word at any alignment.
    return (word & ~(word << 1) & kAltos) >> 7;
  };
  const char* p = text.data();
  size_t n = text.size();
  size_t continuacoes = 0;
  for (; n >= 32; p += 32, n -= 32) {
    // Each byte of the sum is at most 4, so no carry reaches the next byte.
    uint64_t soma = marcas(p) + marcas(p + 8) + marcas(p + 16) + marcas(p + 24);  // <= 4 a byte
    // Multiplying by kUns adds all eight bytes into the top byte, which is taken by the shift. At
    // most 32 marks fit easily.
    continuacoes += static_cast<size_t>((soma * kUns) >> 56);
  }
  for (; n >= 8; p += 8, n -= 8) continuacoes += static_cast<size_t>((marcas(p) * kUns) >> 56);
  for (; n > 0; ++p, --n)
    if ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++continuacoes;
  // For example, "aé" is three bytes with one continuation byte, so its length is 2.
  return text.size() - continuacoes;
}

std::string PadLeft(std::string_view text, size_t width, char fill) {
  size_t length = Utf8Length(text);
  // The width counts characters, not bytes, so "é" pads as one. Each fill char adds one byte.
  if (length >= width) return std::string(text);
  return std::string(width - length, fill).append(text);
}

std::string PadRight(std::string_view text, size_t width, char fill) {
  size_t length = Utf8Length(text);
  std::string out(text);
  if (length < width) out.append(width - length, fill);
  return out;
}

std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    size_t equals = line.find('=');
    // Only the first '=' splits the line, so the value may contain '='. The name is trimmed, but
    // the value is returned as written.
    if (equals != std::string::npos && SameText(TrimView(std::string_view(line).substr(0, equals)), name))
      return line.substr(equals + 1);
  }
  // A missing name and an empty value both give "".
  return "";
}

}  // namespace tarvik::base
