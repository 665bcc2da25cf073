// Printing through a real CUPS server whose cups-pdf printer turns every job into a PDF
// file (tests/scripts/cups-server.sh, started by scripts/test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>

#include "base/text.h"
#include "cfe/cfe.h"
#include "receipt/extrato_formats.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "testutil/cfe_fixture.h"
#include "testutil/paths.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

namespace fs = std::filesystem;

#define REQUIRE_CUPS()                                                     \
  TARVIK_REQUIRE(std::getenv("TARVIK_CUPS_PDF_DIR") && std::getenv("CUPS_SERVER"), \
                 "CUPS test server (tests/scripts/cups-server.sh)")

// The symbols of the cups-pdf file of the job titled after `key` ("CFe-" and the key in
// groups joined by "_", which cups-pdf puts in the file name), once it decodes; empty
// when none arrives within a minute. The printer's PDF holds the receipt as drawings
// (Ghostscript outlines the text), so its symbols say which receipt it is.
std::set<std::string> WaitForPrintedSymbols(const std::string& key) {
  const fs::path folder = std::getenv("TARVIK_CUPS_PDF_DIR");
  const std::string title = "CFe-" + FormatarChave(key, '_');
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(title) || !name.ends_with(".pdf")) continue;
      try {
        std::set<std::string> symbols = testutil::DecodeSymbols(testutil::PdfToPng(entry.path(), 300));
        if (!symbols.empty()) return symbols;
      } catch (const std::exception&) {
        // Still being written.
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return {};
}

std::unique_ptr<cfe::TCFe> CouponWithKey(const std::string& key) {
  auto coupon = testutil::MakeCoupon();
  coupon->infCFe.ID = key;
  return coupon;
}

TEST(ExtratoPrintingTest, NamedAndDefaultPrinterReceiveTheReceipt) {
  REQUIRE_CUPS();
  // Keys of this run tell its two jobs apart in the shared output folder.
  const std::string stamp = base::PadLeft(std::to_string(std::time(nullptr) % 1000000), 6, '0');
  const std::string named_key = "352412608928580001305900144536401069" + stamp + "01";
  const std::string default_key = "352412608928580001305900144536401069" + stamp + "02";
  const auto named = CouponWithKey(named_key);
  const auto by_default = CouponWithKey(default_key);

  TPdvSATExtratoLayout extrato;
  extrato.MostraPreview = false;
  extrato.FormularioContinuo = true;
  extrato.Impressora = std::getenv("TARVIK_CUPS_PRINTER");
  extrato.ImprimirExtrato(named.get());
  extrato.Impressora.clear();
  extrato.ImprimirExtrato(by_default.get());

  for (const std::string& key : {named_key, default_key}) {
    SCOPED_TRACE(key);
    const std::set<std::string> symbols = WaitForPrintedSymbols(key);
    ASSERT_FALSE(symbols.empty()) << "no PDF from the printer";
    EXPECT_TRUE(symbols.contains("CODE-128:" + key.substr(0, 22)));
    EXPECT_TRUE(symbols.contains("CODE-128:" + key.substr(22)));
    EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [&](const std::string& symbol) {
      return symbol.starts_with("QR-Code:" + key + "|20241228083257|23.90||");
    }));
  }
}

TEST(ExtratoPrintingTest, UnknownPrinterIsAClearError) {
  REQUIRE_CUPS();
  const auto coupon = testutil::MakeCoupon();
  TPdvSATExtratoLayout extrato;
  extrato.Impressora = "ImpressoraQueNaoExiste";
  try {
    extrato.ImprimirExtrato(coupon.get());
    FAIL() << "printed on a printer that does not exist";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Impressora \"ImpressoraQueNaoExiste\" não encontrada");
  }
}

}  // namespace
}  // namespace tarvik::receipt
