// tarvik-tool ibpt, run as support staff run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "testutil/paths.h"

namespace tarvik {
namespace {

struct ToolResult {
  int status;
  std::string output;  // standard output only
};

ToolResult RunIbpt(const std::string& arguments) {
  std::string command = (testutil::binary_dir() / "src" / "tarvik-tool").string() + " ibpt " +
                        arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

TEST(IbptToolTest, PrintsTheRowFound) {
  ToolResult result = RunIbpt(Quoted(testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv") + " 0901");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "codigo: 09012100\nex: \ntipo: 0\ndescricao: Café torrado; não descafeinado\n"
            "nacionalfederal: 20.00\nimportadosfederal: 16.45\nestadual: 18.00\nmunicipal: 0.00\n"
            "vigencia: 20/06/2026 a 31/07/2026\nchave: 42CA5A\nversao: 26.1.L\n"
            "fonte: IBPT/empresometro.com.br\n");
}

TEST(IbptToolTest, RealTable) {
  TARVIK_REQUIRE_DATA("ibpt/TabelaIBPTax_26.1.E.csv");
  ToolResult result =
      RunIbpt(Quoted(testutil::data_dir() / "ibpt" / "TabelaIBPTax_26.1.E.csv") + " 03025600");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("descricao: Verdinhos (…), frescos/refrigerados"), std::string::npos)
      << result.output;
}

TEST(IbptToolTest, FailuresAndUsage) {
  std::string table = Quoted(testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv");
  EXPECT_EQ(RunIbpt(table + " 49019900").status, 1);  // after the empty line: not in the table
  EXPECT_EQ(RunIbpt("/nao/existe.csv 1006").status, 1);
  EXPECT_EQ(RunIbpt(table).status, 2);
}

}  // namespace
}  // namespace tarvik
