/*
 * Converts between UTF-8 and UTF-16, each in two calls: the first measures the output, and the
 * second fills a buffer of exactly that size. Lengths are passed explicitly, so no terminator is
 * counted and embedded nulls are converted. SystemMessage asks the system for an error's text,
 * trims its tail and returns it in UTF-8.
 */
#include "platform/wide_text_win32.h"

#include <windows.h>

namespace tarvik::platform {

std::wstring Utf16(std::string_view utf8) {
  // Empty input returns at once; a zero length would make the measuring call fail.
  if (utf8.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // A failed measure gives size 0 and so an empty result.
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // With no text found, size is 0 and the message is empty.
  std::wstring message(text ? text : L"", size);
  LocalFree(text);
  // Trailing line ends, spaces and periods go, so "The system cannot find the file specified.\r\n"
  // ends at "specified".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  // A number the system has no text for, such as 12345, gives "Windows error 12345".
  if (message.empty()) return "Windows error " + std::to_string(error);
  return Utf8(message);
}

}  // namespace tarvik::platform
