/*
 * Converts between UTF-8 and Windows-1252 through one table, built on first use from the platform
 * decoder, that holds the code point of every byte and the byte of every code point. AnsiToUtf8,
 * Utf8ToAnsi and ThroughAnsi read that shared table, but return pure ASCII early, so such text
 * never builds it. Utf8SequenceLength is the one UTF-8 check behind IsValidUtf8, the table's
 * construction and Utf8ToAnsi. Utf16ToUtf8 asks for a new decoder on each call.
 */
#include "base/code_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "platform/code_page_decoder.h"

namespace tarvik::base {
namespace {

// The system's decoder, which must exist.
std::unique_ptr<platform::CodePageDecoder> required(
    std::unique_ptr<platform::CodePageDecoder> decoder, const char* from) {
  // If this throws inside the table's static initialisation, the table stays unbuilt and the next
  // call to table() tries again.
  if (!decoder) throw std::runtime_error(std::string("Sem conversão de ") + from + " para UTF-8");
  return decoder;
}

// The code page as a table, built once through the system's decoder: the code point of
// every byte, and the byte of every code point that has one. Immutable after
// construction.
struct CodePageTable {
  unsigned code_point[256];
  std::unordered_map<unsigned, char> byte_of;

  CodePageTable() {
    std::unique_ptr<platform::CodePageDecoder> decoder =
        required(platform::CodePageDecoder::ForCodePage(1252), "Windows-1252");
    for (unsigned b = 0; b < 256; ++b) {
      char in_byte = static_cast<char>(b);
      std::string_view in(&in_byte, 1);
      std::string out;
      // The five bytes the code page leaves undefined keep their value, as on Windows.
      code_point[b] = b;
      unsigned code;
      // A failed decode, or output that is not exactly one character, leaves the byte's own value,
      // so 0x81 stays U+0081.
      if (decoder->Decode(in, out) && !out.empty() && Utf8SequenceLength(out, code) == out.size())
        code_point[b] = code;
      // emplace keeps the first entry, so if two bytes decode to one code point, Utf8ToAnsi writes
      // the lower byte.
      byte_of.emplace(code_point[b], static_cast<char>(b));
    }
  }
};

const CodePageTable& table() {
  // A function-local static, so it is built once, on first use, and its initialisation is
  // thread-safe.
  static const CodePageTable instance;
  return instance;
}

// U+00E9 gives 0xC0 | (0xE9 >> 6) = C3, then 0x80 | 0x29 = A9.
void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, unsigned& code) {
  if (text.empty()) return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to U+D800, a
  // surrogate, and is refused too.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  // The mask tests the high bit of every byte; memcpy reads the words without needing aligned
  // addresses.
  for (; n >= 32; p += 32, n -= 32) {  // four words at a time
    uint64_t words[4];
    std::memcpy(words, p, 32);
    if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) return false;
  }
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view text) {
  if (IsAscii(text)) return true;
  unsigned code;
  while (!text.empty()) {
    size_t length = Utf8SequenceLength(text, code);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  const CodePageTable& cp = table();
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  // Runs of ASCII go over whole; a device answer is mostly Base64.
  size_t run = 0;
  // For bytes 61 E9, "a" is copied whole at i = 1, then C3 A9 is written and run becomes 2, so the
  // final append adds nothing.
  for (size_t i = 0; i < ansi.size(); ++i) {
    auto byte = static_cast<unsigned char>(ansi[i]);
    if (byte < 0x80) continue;
    out.append(ansi.substr(run, i - run));
    append_utf8(out, cp.code_point[byte]);
    run = i + 1;
  }
  out.append(ansi.substr(run));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  const CodePageTable& cp = table();
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    unsigned code;
    size_t length = Utf8SequenceLength(utf8, code);
    if (length == 0) {
      // The byte is copied unchanged and the scan goes on at the next byte.
      out += utf8.front();  // not UTF-8: already a code-page byte
      utf8.remove_prefix(1);
      continue;
    }
    auto hit = cp.byte_of.find(code);
    out += hit == cp.byte_of.end() ? '?' : hit->second;
    utf8.remove_prefix(length);
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  std::unique_ptr<platform::CodePageDecoder> decoder =
      required(platform::CodePageDecoder::ForUtf16(little_endian), "UTF-16");
  // After each failed Decode, one U+FFFD is written and up to two bytes are dropped before trying
  // the rest.
  while (!decoder->Decode(bytes, out) && !bytes.empty()) {
    out += "\xEF\xBF\xBD";
    bytes.remove_prefix(std::min<size_t>(2, bytes.size()));
  }
  return out;
}

std::string DecodeUtf8OrAnsi(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return AnsiToUtf8(bytes);
}

std::optional<std::string> DecodeAfterByteOrderMark(std::string_view bytes) {
  // FF FE marks little-endian and FE FF big-endian; the mark itself is skipped.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF');
  if (bytes.starts_with("\xEF\xBB\xBF")) return DecodeUtf8OrAnsi(bytes.substr(3));
  return std::nullopt;
}

std::string ThroughAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // Windows-1252 characters come back unchanged, and any other character comes back as "?".
  return AnsiToUtf8(Utf8ToAnsi(utf8));
}

}  // namespace tarvik::base
