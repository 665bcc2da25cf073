// Text in another encoding decoded to UTF-8 by the system's converter.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarvik::platform {

class CodePageDecoder {
 public:
  // The code page of that Windows number (65001 is UTF-8); null when the system has
  // no converter for it.
  static std::unique_ptr<CodePageDecoder> ForCodePage(unsigned code_page);
  // UTF-16 without byte-order mark, in the byte order given; null as above.
  static std::unique_ptr<CodePageDecoder> ForUtf16(bool little_endian);

  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  // Decodes as much of `in` as it can, appending to `out`. At a sequence that is
  // invalid, that the encoding lacks or that `in` cuts short it stops, leaves `in`
  // there and returns false; the next call starts afresh.
  bool Decode(std::string_view& in, std::string& out);

 private:
  explicit CodePageDecoder(void* handle) : handle_(handle) {}
  static std::unique_ptr<CodePageDecoder> Open(const std::string& encoding);
  void* handle_;
};

}  // namespace tarvik::platform
