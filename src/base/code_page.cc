#include "base/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tarvik::base {
namespace {

// One iconv descriptor per conversion call; closed on every path.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv sem suporte a ") + from + " -> " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much as possible; stops at an unconvertible or invalid sequence and
  // leaves `in` there. Returns false on such a stop.
  bool Convert(std::string_view& in, std::string& out) {
    char buffer[4096];
    while (!in.empty()) {
      char* src = const_cast<char*>(in.data());
      size_t src_left = in.size();
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      int error = errno;
      out.append(buffer, dst - buffer);
      in.remove_prefix(in.size() - src_left);
      if (rc == static_cast<size_t>(-1) && error != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at the start of `text`, 0 when invalid.
size_t utf8_sequence_length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned code;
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
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  Iconv iconv("UTF-8", "WINDOWS-1252");
  while (!iconv.Convert(ansi, out) && !ansi.empty()) {
    append_utf8(out, static_cast<unsigned char>(ansi.front()));  // an undefined byte
    ansi.remove_prefix(1);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  Iconv iconv("WINDOWS-1252", "UTF-8");
  while (!iconv.Convert(utf8, out) && !utf8.empty()) {
    size_t length = utf8_sequence_length(utf8);
    if (length == 0) {
      out += utf8.front();  // not UTF-8: already a code-page byte
      utf8.remove_prefix(1);
      continue;
    }
    unsigned code = static_cast<unsigned char>(utf8[0]);
    if (length == 2) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3F);
    // The five undefined bytes travel as their C1 code points.
    bool undefined = code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
    out += undefined ? static_cast<char>(code) : '?';
    utf8.remove_prefix(length);
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  Iconv iconv("UTF-8", little_endian ? "UTF-16LE" : "UTF-16BE");
  while (!iconv.Convert(bytes, out) && !bytes.empty()) {
    out += "\xEF\xBF\xBD";
    bytes.remove_prefix(std::min<size_t>(2, bytes.size()));
  }
  return out;
}

std::string DecodeUtf8OrAnsi(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return AnsiToUtf8(bytes);
}

std::string ThroughAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return AnsiToUtf8(Utf8ToAnsi(utf8));
}

}  // namespace tarvik::base
