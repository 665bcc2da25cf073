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

// Starts from the shared test coupon and replaces only its access key, so each job can be picked
// out by its key among the PDFs the printer leaves in the shared folder.
std::unique_ptr<cfe::TCFe> CouponWithKey(const std::string& key) {
  auto coupon = testutil::MakeCoupon();
  coupon->infCFe.ID = key;
  return coupon;
}

TEST(ExtratoPrintingTest, NamedAndDefaultPrinterReceiveTheReceipt) {
  TARVIK_REQUIRE_CUPS();
  // Keys of this run tell its two jobs apart in the shared output folder.
  const std::string stamp = base::PadLeft(std::to_string(std::time(nullptr) % 1000000), 6, '0');
  // The key is a fixed 36-digit prefix, the six-digit stamp and a two-digit suffix. For a clock of
  // 1735374777 seconds, 1735374777 % 1000000 = 374777, so the keys end in 37477701 and 37477702
  // and differ only in their last two digits.
  const std::string named_key = "352412608928580001305900144536401069" + stamp + "01";
  const std::string default_key = "352412608928580001305900144536401069" + stamp + "02";
  const auto named = CouponWithKey(named_key);
  const auto by_default = CouponWithKey(default_key);

  TPdvSATExtratoLayout extrato;
  extrato.MostraPreview = false;
  extrato.FormularioContinuo = true;
  // The first job goes to the printer named by TARVIK_CUPS_PRINTER; clearing the name before the
  // second job sends it to the server's default printer.
  extrato.Impressora = std::getenv("TARVIK_CUPS_PRINTER");
  extrato.ImprimirExtrato(named.get());
  extrato.Impressora.clear();
  extrato.ImprimirExtrato(by_default.get());

  for (const std::string& key : {named_key, default_key}) {
    SCOPED_TRACE(key);
    const std::set<std::string> symbols = testutil::WaitForPrintedSymbols(key);
    ASSERT_FALSE(symbols.empty()) << "no PDF from the printer";
    // The two CODE-128 bar codes split the 44-character key at 22: characters 0–21 and 22–43.
    EXPECT_TRUE(symbols.contains("CODE-128:" + key.substr(0, 22)));
    EXPECT_TRUE(symbols.contains("CODE-128:" + key.substr(22)));
    EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [&](const std::string& symbol) {
      // Only the start of the QR content is compared: the key, emission time, total with a dot
      // decimal and an empty recipient field. The rest is not compared.
      return symbol.starts_with("QR-Code:" + key + "|20241228083257|23.90||");
    }));
  }
}

TEST(ExtratoPrintingTest, UnknownPrinterIsAClearError) {
  TARVIK_REQUIRE_CUPS();
  const auto coupon = testutil::MakeCoupon();
  TPdvSATExtratoLayout extrato;
  extrato.Impressora = "ImpressoraQueNaoExiste";
  try {
    extrato.ImprimirExtrato(coupon.get());
    FAIL() << "printed on a printer that does not exist";
  } catch (const std::exception& error) {
    // A name the server does not know ends in an exception whose message quotes that name.
    EXPECT_STREQ(error.what(), "Impressora \"ImpressoraQueNaoExiste\" não encontrada");
  }
}

}  // namespace
}  // namespace tarvik::receipt
