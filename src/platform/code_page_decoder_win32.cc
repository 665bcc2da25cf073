/*
 * No converter is kept on Windows, only the code page number, stored in the handle pointer itself.
 * Decode sends the two UTF-16 numbers to a UTF-16 decoder written here. Any other code page is
 * decoded one character at a time, each length taken from its lead byte, into a wide string made
 * UTF-8 once at the end.
 */
#include <windows.h>

#include <cstdint>

#include "platform/code_page_decoder.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {
namespace {

// UTF-16 has no Windows converter to UTF-8 through a code page: decoded here.
constexpr unsigned kUtf16Little = 1200, kUtf16Big = 1201;

// Undoes the factories' cast: the pointer's value is the code page number.
unsigned CodePageOf(void* handle) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle));
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes cover U+0080 to U+07FF: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool DecodeUtf16(bool little, std::string_view& in, std::string& out) {
  auto unit = [&](size_t at) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(in[at + i]); };
    // Bytes 0x41 0x00 give the unit 0x0041 when little-endian and 0x4100 when big-endian.
    return static_cast<char16_t>(little ? b(0) | (b(1) << 8) : (b(0) << 8) | b(1));
  };
  size_t at = 0;
  while (at + 2 <= in.size()) {
    char16_t first = unit(at);
    // A low surrogate without a high one before it cannot start a character.
    if (first >= 0xDC00 && first <= 0xDFFF) break;
    if (first >= 0xD800 && first <= 0xDBFF) {
      // When the text ends before the high surrogate's partner, the pair stays undecoded.
      if (at + 4 > in.size()) break;
      char16_t second = unit(at + 2);
      if (second < 0xDC00 || second > 0xDFFF) break;
      // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), out);
      at += 4;
    } else {
      AppendUtf8(first, out);
      at += 2;
    }
  }
  // `in` keeps everything undecoded, a single leftover byte included.
  in.remove_prefix(at);
  return in.empty();
}

// Length of the character that starts with `lead` in `code_page`.
size_t CharacterLength(unsigned code_page, unsigned char lead) {
  // Bytes 0x80 to 0xBF count as one byte long, so DecodeCharacter rejects them on their own.
  if (code_page == CP_UTF8)
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return IsDBCSLeadByteEx(code_page, lead) ? 2 : 1;
}

// One character, or false where the code page leaves it undefined. Windows maps the
// bytes that single-byte code pages leave undefined (0x81 in 1252) to the C1 controls
// of the same number; those count as undefined, as they do for iconv.
bool DecodeCharacter(unsigned code_page, std::string_view bytes, std::wstring& wide) {
  wchar_t buffer[4];
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                              static_cast<int>(bytes.size()), buffer, 4);
  if (n <= 0) return false;
  // Only a lone byte at or above 0x80 that came out as a C1 control is refused; ASCII control
  // bytes pass.
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80 && buffer[0] >= 0x80 &&
      buffer[0] <= 0x9F)
    return false;
  wide.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

std::unique_ptr<CodePageDecoder> CodePageDecoder::ForCodePage(unsigned code_page) {
  CPINFO info{};
  // GetCPInfo fails for a code page the system lacks, giving null; CP_UTF8 is taken without
  // asking.
  if (code_page != CP_UTF8 && !GetCPInfo(code_page, &info)) return nullptr;
  return std::unique_ptr<CodePageDecoder>(
      new CodePageDecoder(reinterpret_cast<void*>(static_cast<std::uintptr_t>(code_page))));
}

std::unique_ptr<CodePageDecoder> CodePageDecoder::ForUtf16(bool little_endian) {
  unsigned code_page = little_endian ? kUtf16Little : kUtf16Big;
  return std::unique_ptr<CodePageDecoder>(
      new CodePageDecoder(reinterpret_cast<void*>(static_cast<std::uintptr_t>(code_page))));
}

CodePageDecoder::~CodePageDecoder() = default;

bool CodePageDecoder::Decode(std::string_view& in, std::string& out) {
  const unsigned code_page = CodePageOf(handle_);
  if (code_page == kUtf16Little || code_page == kUtf16Big)
    return DecodeUtf16(code_page == kUtf16Little, in, out);
  std::wstring wide;
  size_t at = 0;
  bool complete = true;
  while (at < in.size()) {
    size_t length = CharacterLength(code_page, static_cast<unsigned char>(in[at]));
    // A character cut off by the input's end, or not decodable, stops the loop with `at` on its
    // first byte.
    if (at + length > in.size() || !DecodeCharacter(code_page, in.substr(at, length), wide)) {
      complete = false;
      break;
    }
    at += length;
  }
  // Characters decoded before a failure are still appended, and `in` then starts at the one that
  // stopped it.
  out += Utf8(wide);
  in.remove_prefix(at);
  return complete;
}

}  // namespace tarvik::platform
