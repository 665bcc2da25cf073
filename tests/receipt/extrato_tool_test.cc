// tarvik-tool extrato, run as a support person would, and its bad inputs.
#include <gtest/gtest.h>

#include "cfe/cfe.h"
#include "receipt/extrato_formats.h"
#include "testutil/paths.h"
#include "testutil/process.h"
#include "testutil/receipt_probe.h"

namespace tarvik::receipt {
namespace {

namespace fs = std::filesystem;
using testutil::RunCommand;
using testutil::TempDir;

// Path of the sample relative to the data folder; its file name carries the same key as kKey.
const char kSample[] = "cfe-samples/CFe35241260892858000130590014453640106945747522.xml";
const std::string kKey = "35241260892858000130590014453640106945747522";

fs::path Sample() { return testutil::data_dir() / kSample; }

TEST(ExtratoToolTest, WritesPdfAndPng) {
  TARVIK_REQUIRE_DATA(kSample);
  TempDir dir;
  // The tool runs inside the TempDir, so the relative output names land there. The logo is the
  // JPEG fixture.
  const auto result =
      RunCommand(testutil::tool_binary(),
                 {"extrato", Sample().string(), "--pdf", "saida/extrato", "--png", "extrato.png",
                  "--logo", (testutil::fixtures_dir() / "receipt/logo.jpg").string()},
                 dir.path());
  ASSERT_EQ(result.status, 0) << result.output;
  // "saida/extrato" gets ".pdf"; the folder is created.
  const fs::path pdf = dir / "saida/extrato.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << result.output;
  // The tool reports the full path of the PDF it wrote in its output.
  EXPECT_NE(result.output.find(pdf.string()), std::string::npos) << result.output;
  const std::string text = testutil::PdfText(pdf);
  EXPECT_EQ(testutil::FirstMissingInOrder(
                text, {"ACCIOLY IMPORTACAO E COMERCIO DE AUTO PECAS LTDA",
                       "EXTRATO N° 010694", "001 93288694 PARAFUSO", "002 MG223 MANGUEIRA",
                       "TOTAL R$ 23,90", FormatarChave(kKey)}),
            "")
      << text;
  const auto symbols = testutil::DecodeSymbols(dir / "extrato.png");
  EXPECT_TRUE(symbols.contains("CODE-128:" + kKey.substr(0, 22)));
  EXPECT_TRUE(symbols.contains("CODE-128:" + kKey.substr(22)));
  // The PNG decodes to exactly three symbols: the QR code and the two halves of the key.
  EXPECT_EQ(symbols.size(), 3u);
}

TEST(ExtratoToolTest, UsageErrors) {
  // No coupon file, --pdf without a value, an unknown option, and two coupon files; each must exit
  // with status 2 and print the usage text.
  const std::vector<std::vector<std::string>> cases = {
      {"extrato"}, {"extrato", "a.xml", "--pdf"}, {"extrato", "a.xml", "--cor", "azul"},
      {"extrato", "a.xml", "b.xml"}};
  for (const auto& args : cases) {
    const auto result = RunCommand(testutil::tool_binary(), args, fs::temp_directory_path());
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("uso: tarvik-tool extrato"), std::string::npos) << result.output;
  }
}

// Bad inputs end in a clear error (exit 1), never in a crash, and leave no file under
// the name asked for.
TEST(ExtratoToolTest, BadInputsAreReportedAndWriteNothing) {
  TARVIK_REQUIRE_DATA(kSample);
  TempDir dir;
  // A file that starts with the PNG signature, so the tool's logo check must reject it as not a
  // JPEG.
  testutil::write_file(dir / "logo.png", "\x89PNG\r\n\x1a\n not a jpeg");
  // A sale input: a coupon that the device has not signed, so it has no key.
  testutil::write_file(
      dir / "venda.xml",
      "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>60892858000130</CNPJ></ide></infCFe></CFe>");
  // An empty font configuration: no font at all.
  testutil::write_file(dir / "fonts.conf",
                       "<?xml version=\"1.0\"?><fontconfig><cachedir>" + (dir / "cache").string() +
                           "</cachedir></fontconfig>");
  // `message` only needs to appear somewhere in the tool's output.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const std::string sample = Sample().string();
  const Case cases[] = {
      {"logo not a JPEG", {"extrato", sample, "--pdf", "x.pdf", "--logo", "logo.png"},
       "Imagem do logotipo não é JPEG"},
      {"missing logo", {"extrato", sample, "--pdf", "x.pdf", "--logo", "nada.jpg"}, "nada.jpg"},
      {"missing coupon", {"extrato", "nada.xml", "--pdf", "x.pdf"}, "nada.xml"},
      {"coupon without key", {"extrato", "venda.xml", "--pdf", "x.pdf", "--png", "x.png"},
       "Nenhum CFe carregado na memória"},
      {"missing font",
       {"FONTCONFIG_FILE=" + (dir / "fonts.conf").string(), testutil::tool_binary().string(),
        "extrato", sample, "--pdf", "x.pdf", "--png", "x.png"},
       "Fonte não encontrada: Liberation Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases starting with FONTCONFIG_FILE= run the tool through /usr/bin/env, so the empty font
    // configuration applies to that one run. With no fonts, Liberation Sans is reported missing.
    const bool via_env = c.args[0].starts_with("FONTCONFIG_FILE=");
    const auto result = via_env ? RunCommand("/usr/bin/env", c.args, dir.path())
                                : RunCommand(testutil::tool_binary(), c.args, dir.path());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    // The same names x.pdf and x.png serve every case, so a file left by one case would fail all
    // the later ones.
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
    EXPECT_FALSE(fs::exists(dir / "x.png"));
  }
  // No half-written .tmp file may remain in the folder after any failure.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().find(".tmp") != std::string::npos)
        << entry.path();
}

}  // namespace
}  // namespace tarvik::receipt
