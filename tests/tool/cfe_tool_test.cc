// tarvik-tool ler / reescrever / validar, run as the support staff run them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik {
namespace {

struct ToolRun {
  int status;
  std::string out;
};

// `args` are blank-separated words; the standard output only.
ToolRun tool(const std::string& args) {
  // Words are split on whitespace, so no argument, path included, may hold a blank.
  std::vector<std::string> words;
  std::istringstream split(args);
  for (std::string word; split >> word;) words.push_back(word);
  // Standard error is discarded and each run is limited to 60 seconds, in the test's current
  // folder.
  testutil::CommandResult result =
      testutil::RunCommand(testutil::tool_binary(), words, std::filesystem::current_path(),
                           std::chrono::seconds(60), testutil::StandardError::kDiscarded);
  return {result.status, result.output};
}

// Relative to data_dir().
const char* kSample = "cfe-samples/CFe35241260892858000130590014453640106945747522.xml";

TEST(CFeTool, LerPrintsTheModelAsJson) {
  TARVIK_REQUIRE_DATA(kSample);
  ToolRun run = tool("ler " + (testutil::data_dir() / kSample).string());
  ASSERT_EQ(run.status, 0);
  auto model = nlohmann::json::parse(run.out);
  EXPECT_EQ(model["infCFe"]["ID"], "35241260892858000130590014453640106945747522");
  EXPECT_EQ(model["Emit"]["cRegTrib"], "3");
  EXPECT_EQ(model["Det"].size(), 2u);
  EXPECT_EQ(model["Det"][0]["Imposto"]["ICMS"]["CST"], "00");
  EXPECT_EQ(model["Pagto"]["MP"][0]["cMP"], "04");
  // The model's text has four decimals here, while reescrever writes the same total as 23.90.
  EXPECT_EQ(model["Total"]["vCFe"], "23.9000");
  // Status 2 is a usage error (no file given); status 1 is a failure on a valid command line (file
  // absent).
  EXPECT_EQ(tool("ler").status, 2);
  EXPECT_EQ(tool("ler /nao/existe.xml").status, 1);
}

TEST(CFeTool, ReescreverAndValidar) {
  TARVIK_REQUIRE_DATA(kSample);
  std::string sample = (testutil::data_dir() / kSample).string();
  ToolRun full = tool("reescrever " + sample);
  ASSERT_EQ(full.status, 0);
  EXPECT_NE(full.out.find("<vCFe>23.90</vCFe>"), std::string::npos);
  // --venda gives the sale form, with no total and no signature, as the checks below require;
  // --identar indents it with CRLF line ends.
  ToolRun venda = tool("reescrever " + sample + " --venda --identar");
  ASSERT_EQ(venda.status, 0);
  EXPECT_NE(venda.out.find("\r\n   <infCFe versaoDadosEnt=\"0.08\">\r\n"), std::string::npos);
  EXPECT_EQ(venda.out.find("<vCFe>"), std::string::npos);
  EXPECT_EQ(venda.out.find("<Signature"), std::string::npos);
  EXPECT_EQ(tool("reescrever").status, 2);
  EXPECT_EQ(tool("reescrever " + sample + " --outro").status, 2);

  testutil::TempDir dir;
  std::string xsd0008 = (testutil::data_dir() / "xsd/deanchored/emissao_cfe_0008.xsd").string();
  // The sale form that reescrever produced must pass the 0008 entry schema.
  testutil::write_file(dir / "venda.xml", tool("reescrever " + sample + " --venda").out);
  EXPECT_EQ(tool("validar " + (dir / "venda.xml").string() + " " + xsd0008).status, 0);
  std::string xsd = (testutil::data_dir() / "xsd/deanchored/emissao_cfe_0008.xsd").string();
  std::string input = (testutil::data_dir() / "cfe-samples/derived" /
                       "input-from-CFe35241260892858000130590014453640106945747522.xml").string();
  ToolRun ok = tool("validar " + input + " " + xsd);
  EXPECT_EQ(ok.status, 0) << ok.out;
  testutil::write_file(dir / "bad.xml", "<CFe><infCFe/></CFe>");
  ToolRun bad = tool("validar " + (dir / "bad.xml").string() + " " + xsd);
  // An empty infCFe fails with status 1 and a message on standard output that names infCFe.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("infCFe"), std::string::npos) << bad.out;
  // Without a schema path, validar is a usage error.
  EXPECT_EQ(tool("validar " + input).status, 2);
}

}  // namespace
}  // namespace tarvik
