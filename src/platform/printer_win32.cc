// PDF printing goes through the receipt renderer, not built for Windows yet.
#include <windows.h>
#include <winspool.h>

#include <stdexcept>

#include "platform/printer.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

std::optional<std::string> FindPrinter(const std::string& printer) {
  if (printer.empty()) {
    DWORD size = 0;
    // A first call with no buffer reports the length needed, counting the terminating null. When
    // it leaves size at 0, no default printer is reported.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return std::nullopt;
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return std::nullopt;
    // Drops the terminating null that size counts: a name of 8 characters gives size 9 and keeps
    // 8.
    name.resize(size > 0 ? size - 1 : 0);
    return Utf8(name);
  }
  std::wstring name = Utf16(printer);
  HANDLE handle = nullptr;
  // Opening and closing the printer only proves the name is known; the name is returned as given.
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return std::nullopt;
  ClosePrinter(handle);
  return printer;
}

void PrintPDF(const std::string& printer, const std::string&, const std::string&, const TPaperSize&,
              int) {
  throw std::runtime_error("Erro de impressão em \"" + printer +
                           "\": impressão de PDF indisponível no Windows nesta versão");
}

}  // namespace tarvik::platform
