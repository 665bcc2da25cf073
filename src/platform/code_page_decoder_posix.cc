/*
 * Decodes text in a numbered code page or in UTF-16 into UTF-8 through iconv. Each factory opens,
 * via Open, one conversion descriptor into UTF-8; the decoder owns it and closes it on
 * destruction. Decode feeds that descriptor the input in pieces that fit its output buffer.
 */
#include <iconv.h>

#include <cerrno>

#include "platform/code_page_decoder.h"

namespace tarvik::platform {

std::unique_ptr<CodePageDecoder> CodePageDecoder::Open(const std::string& encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::unique_ptr<CodePageDecoder>(new CodePageDecoder(cd));
}

std::unique_ptr<CodePageDecoder> CodePageDecoder::ForCodePage(unsigned code_page) {
  // 65001 goes to iconv as "UTF-8" and any other number n as "CPn", so 1252 asks for "CP1252"; a
  // name iconv lacks makes Open give null.
  return Open(code_page == 65001 ? "UTF-8" : "CP" + std::to_string(code_page));
}

std::unique_ptr<CodePageDecoder> CodePageDecoder::ForUtf16(bool little_endian) {
  return Open(little_endian ? "UTF-16LE" : "UTF-16BE");
}

CodePageDecoder::~CodePageDecoder() { iconv_close(static_cast<iconv_t>(handle_)); }

bool CodePageDecoder::Decode(std::string_view& in, std::string& out) {
  auto cd = static_cast<iconv_t>(handle_);
  char buffer[4096];
  while (!in.empty()) {
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    // errno is read here, before append, because append may allocate and change it.
    int error = errno;
    out.append(buffer, dst - buffer);
    in.remove_prefix(in.size() - src_left);
    // E2BIG only means the 4096-byte buffer filled: its output is kept and the loop goes on. Any
    // other failure leaves `in` starting at the byte that could not be decoded.
    if (rc == static_cast<size_t>(-1) && error != E2BIG) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a shift state starts afresh
      return false;
    }
  }
  return true;
}

}  // namespace tarvik::platform
