// tarvik-tool ibpt, run as support staff run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik {
namespace {

struct ToolResult {
  int status;
  std::string output;  // standard output only
};

// Takes the arguments by value so "ibpt" can be put in front; with standard error discarded,
// output is standard output only, within 60 seconds.
ToolResult RunIbpt(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ibpt");
  testutil::CommandResult result =
      testutil::RunCommand(testutil::tool_binary(), arguments, std::filesystem::current_path(),
                           std::chrono::seconds(60), testutil::StandardError::kDiscarded);
  return {result.status, result.output};
}

TEST(IbptToolTest, PrintsTheRowFound) {
  // The four digits 0901 find the row coded 09012100, printed one field per line as "name: value".
  ToolResult result = RunIbpt({(testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv").string(), "0901"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "codigo: 09012100\nex: \ntipo: 0\ndescricao: Café torrado; não descafeinado\n"
            "nacionalfederal: 20.00\nimportadosfederal: 16.45\nestadual: 18.00\nmunicipal: 0.00\n"
            "vigencia: 20/06/2026 a 31/07/2026\nchave: 42CA5A\nversao: 26.1.L\n"
            "fonte: IBPT/empresometro.com.br\n");
}

// The code is looked up by its digits, as the coupon carries it.
TEST(IbptToolTest, LooksTheCodeUpByItsDigits) {
  std::string table = (testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv").string();
  // Dots and blanks are dropped: "0901.21.00" and " 0901 21 00 " give 09012100, and "0901.2" gives
  // 09012, which still finds the same row.
  for (const char* ncm : {"0901.21.00", " 0901 21 00 ", "0901.2"}) {
    ToolResult result = RunIbpt({table, ncm});
    EXPECT_EQ(result.status, 0) << ncm;
    // rfind from position 0 checks that the output starts with this line.
    EXPECT_EQ(result.output.rfind("codigo: 09012100\n", 0), 0u) << ncm << "\n" << result.output;
  }
  EXPECT_EQ(RunIbpt({table, "NCM"}).status, 1);  // no digits: an empty code is found nowhere
}

TEST(IbptToolTest, RealTable) {
  TARVIK_REQUIRE_DATA("ibpt/TabelaIBPTax_26.1.E.csv");
  ToolResult result =
      RunIbpt({(testutil::data_dir() / "ibpt" / "TabelaIBPTax_26.1.E.csv").string(), "03025600"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("descricao: Verdinhos (…), frescos/refrigerados"), std::string::npos)
      << result.output;
}

TEST(IbptToolTest, FailuresAndUsage) {
  std::string table = (testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv").string();
  EXPECT_EQ(RunIbpt({table, "49019900"}).status, 1);  // after the empty line: not in the table
  // An unreadable table is a failure (1); a missing code is a usage error (2).
  EXPECT_EQ(RunIbpt({"/nao/existe.csv", "1006"}).status, 1);
  EXPECT_EQ(RunIbpt({table}).status, 2);
}

}  // namespace
}  // namespace tarvik
