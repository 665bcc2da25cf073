// The approximate tax of a sale, against the real Firebird server with the small IBPT
// table of tests/fixtures (10063021: 13.45 %, 09012100: 20 %) and the real table.
#include "model/calcula_impostos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ibpt/tabelas_ibpt.h"
#include "testutil/erp_database.h"
#include "testutil/paths.h"

namespace tarvik::model {
namespace {

using base::Currency;

Currency Amount(double value) { return Currency::FromDouble(value); }

// Holds CalculaImpostos' boolean result together with its four out arguments, so that one struct
// can be compared with a case's expectation.
struct Result {
  bool ok;
  Currency valor, imposto;
  double percentual;
  std::string mensagem;
};

// Untouched out arguments read as these.
const Currency kUnset = Currency(-1);
constexpr double kUnsetPercent = -1;

// Each out argument starts at an unset value and the message starts at "?". Expectations can then
// tell which arguments CalculaImpostos wrote. In the failing cases valor and imposto stay at
// kUnset, but the message is still overwritten, with a product list or with "".
Result Calculate(TDataModule1& module, int sale, const std::filesystem::path& pasta,
                 ibpt::TTabelasIBPT* tabelas = nullptr) {
  Result result{false, kUnset, kUnset, kUnsetPercent, "?"};
  result.ok = CalculaImpostos(module, sale, pasta, result.valor, result.imposto, result.percentual,
                              result.mensagem, tabelas);
  return result;
}

// One sale, built from raw SQL value lists, and the result expected for it under one company.
struct Case {
  const char* what;
  int empresa;                     // 1: NIVEL 1; 903: NIVEL 10
  std::vector<std::string> sale;   // MOVTO values (CODIGO, VLR_DESC, VLR_ACRES, VLR_TOTAL)
  std::vector<std::string> items;  // MOVIT values (ITEM, COD_PROD, VLR_TOTAL)
  bool table;                      // false: no table file in the folder
  Result expected;
};

// Worked example for the first case: a discount of 10 on a total of 90 scales the items 60 and 40
// by 90/100, giving 54 and 36. Then 54 × 13.45 % = 7.263 and 36 × 20 % = 7.2, which sum to 14.463,
// and 14.463 / 90 = 16.07 %. In the second case the factor is 95/100, giving 57 and 38. Under
// NIVEL 10 the service item is dropped, leaving 60 × 13.45 % = 8.07.
const Case kCases[] = {
    {"discount: item values 54 and 36, taxes 7.263 and 7.2",
     1,
     {"940, 10, 0, 90"},
     {"1, 1, 60", "2, 2, 40"},
     true,
     {true, Amount(90), Amount(14.463), 16.07,
      "Valor Aprox Tributos R$ 14,46 (16,07%) -  Fonte IBPT"}},
    {"discount and addition: item values 57 and 38",
     1,
     {"941, 10, 5, 95"},
     {"1, 1, 60", "2, 2, 40"},
     true,
     {true, Amount(95), Amount(15.2665), 16.07,
      "Valor Aprox Tributos R$ 15,27 (16,07%) -  Fonte IBPT"}},
    {"products without a rate are listed",
     1,
     {"942, 0, 0, 18"},
     {"1, 17, 10", "2, 1, 5", "3, 42, 3"},
     true,
     {false, kUnset, kUnset, kUnsetPercent, "17;42;"}},
    {"an empty NCM is not found",
     1,
     {"943, 0, 0, 10"},
     {"1, 4, 10"},
     true,
     {false, kUnset, kUnset, kUnsetPercent, "4;"}},
    {"NIVEL 10: goods only, the ratio from the sale's own total",
     903,
     {"944, 0, 0, 100"},
     {"1, 1, 60", "2, 3, 40"},
     true,
     {true, Amount(60), Amount(8.07), 13.45,
      "Valor Aprox Tributos R$ 8,07 (13,45%) -  Fonte IBPT"}},
    {"NIVEL 10 and no goods: subtotal zero, no tax",
     903,
     {"945, 0, 0, 40"},
     {"1, 3, 40"},
     true,
     {false, kUnset, kUnset, kUnsetPercent, ""}},
    {"no table file",
     1,
     {"946, 0, 0, 10"},
     {"1, 1, 10"},
     false,
     {false, kUnset, kUnset, kUnsetPercent, ""}},
};

TEST(CalculaImpostosTest, Cases) {
  TARVIK_REQUIRE_ERP_DATABASE();
  testutil::TempDir empty_folder;
  auto module = testutil::OpenErpModule();
  // Products without NCM (4) and a service (3); a company of NIVEL 10. Products 17 and
  // 42, not in the fixture table, are in the seed. Nothing is committed.
  for (const char* product : {"4, 'SEM NCM', 'P', ''", "3, 'SERVIÇO', 'S', '10063021'"})
    testutil::ExecSql(
        *module,
        std::string("INSERT INTO PRODUTO (CODIGO, NOME, FLG_TIPO, NCM) VALUES (") + product + ")");
  testutil::ExecSql(*module,
                    "INSERT INTO EMPRESA (CODIGO, RAZAO_SOCIAL, COD_CID, NIVEL, FINANCEIRO, "
                    "ATUALIZA_PRECO, FLG_JUROS, PRAZO_JUROS, PORC_JUROS, FLG_IMPRESSAO, FLG_CAIXA, "
                    "COMISSAO_VEND, COMISSAO_INSTAL, FLG_BOLETO, FLG_NFE, FLG_SIMPLES, FLG_FISCAL, "
                    "PORC_CHPRE, PORC_MULTA) VALUES (903, 'NIVEL 10', 1, 10, 'S', 'N', 'N', 0, 0, "
                    "'S', 'S', 0, 0, 'N', 'N', 'N', 'S', 0, 0)");
  module->IBQ_Empresa.Open();

  // Every case read anew, then through one cache that the cases share as requests do.
  ibpt::TTabelasIBPT cache;
  // The first pass passes a null cache, so every case reads the table file again. The second pass
  // shares one TTabelasIBPT across all cases, including "no table file", which points at an empty
  // folder.
  for (ibpt::TTabelasIBPT* tabelas : {static_cast<ibpt::TTabelasIBPT*>(nullptr), &cache})
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (tabelas ? " (cache)" : ""));
      int sale = std::stoi(c.sale[0]);
      // The earlier pass's rows for the same sale code are removed, items first, so the inserts
      // below can reuse the code.
      testutil::ExecSql(*module, "DELETE FROM MOVIT WHERE CODMOV = " + std::to_string(sale));
      testutil::ExecSql(*module, "DELETE FROM MOVTO WHERE CODIGO = " + std::to_string(sale));
      testutil::ExecSql(
          *module,
          "INSERT INTO MOVTO (CODIGO, VLR_DESC, VLR_ACRES, VLR_TOTAL) VALUES (" + c.sale[0] + ")");
      for (const std::string& item : c.items)
        testutil::ExecSql(*module,
                          "INSERT INTO MOVIT (CODMOV, ITEM, COD_PROD, VLR_TOTAL) VALUES (" +
                              std::to_string(sale) + ", " + item + ")");
      // The company query's current row is what sets the NIVEL used, so it is moved to the case's
      // company before every calculation.
      ASSERT_TRUE(module->IBQ_Empresa.Locate("CODIGO", c.empresa));
      Result got = Calculate(*module, sale,
                             c.table ? testutil::fixtures_dir() : empty_folder.path(), tabelas);
      EXPECT_EQ(got.ok, c.expected.ok);
      EXPECT_EQ(got.valor, c.expected.valor);
      EXPECT_EQ(got.imposto, c.expected.imposto);
      // The percentage is a double, so it is compared within a tolerance rather than exactly.
      EXPECT_NEAR(got.percentual, c.expected.percentual, 1e-9);
      EXPECT_EQ(got.mensagem, c.expected.mensagem);
    }
}

// The seed sale with the real table: both items at 13.45 %.
TEST(CalculaImpostosTest, SeedSaleWithTheRealTable) {
  // Sale 152 totals 40.9 (2 × 12.5 + 15.9). At 13.45 % for both items, 40.9 × 0.1345 = 5.50105,
  // which the message shows as 5,50.
  TARVIK_REQUIRE_ERP_DATABASE();
  TARVIK_REQUIRE_DATA("ibpt/TabelaIBPTaxSP26.1.L.csv");
  testutil::TempDir folder;
  std::filesystem::create_directory(folder / "IBPTax");
  // The real CSV is linked under the same relative name, IBPTax/IBPTax.csv, that the fixtures
  // folder uses.
  std::filesystem::create_symlink(testutil::data_dir() / "ibpt" / "TabelaIBPTaxSP26.1.L.csv",
                                  folder / "IBPTax" / "IBPTax.csv");
  auto module = testutil::OpenErpModule();
  module->IBQ_Empresa.Open();
  Result got = Calculate(*module, 152, folder.path());
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.valor, Amount(40.9));
  EXPECT_EQ(got.mensagem, "Valor Aprox Tributos R$ 5,50 (13,45%) -  Fonte IBPT");
}

// Through the cache, the next sale sees a table replaced in the same second with the
// same size.
TEST(CalculaImpostosTest, TheNextSaleSeesAChangedTable) {
  TARVIK_REQUIRE_ERP_DATABASE();
  testutil::TempDir folder;
  std::filesystem::create_directory(folder / "IBPTax");
  const std::filesystem::path arquivo = folder / "IBPTax" / "IBPTax.csv";
  const std::string original =
      testutil::read_file(testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv");
  testutil::write_file(arquivo, original);
  // The original modification time is saved so that the rewritten file can be given it back.
  const auto stamp = std::filesystem::last_write_time(arquivo);
  auto module = testutil::OpenErpModule();
  module->IBQ_Empresa.Open();
  ibpt::TTabelasIBPT tabelas;
  Result antes = Calculate(*module, 152, folder.path(), &tabelas);
  ASSERT_TRUE(antes.ok) << antes.mensagem;
  // Rice at 13.45 % and coffee at 20 %; then rice at 20 % too.
  EXPECT_EQ(antes.mensagem, "Valor Aprox Tributos R$ 6,54 (16,00%) -  Fonte IBPT");
  std::string mudada = original;
  // Only the first occurrence of "13.45" is replaced, by a text of the same length, so the file
  // size does not change.
  mudada.replace(mudada.find("13.45"), 5, "20.00");
  testutil::write_file(arquivo, mudada);
  // With both time and size restored, the change shows only in the content. The second calculation
  // must still see the new rate: 40.9 × 20 % = 8.18.
  std::filesystem::last_write_time(arquivo, stamp);
  Result depois = Calculate(*module, 152, folder.path(), &tabelas);
  EXPECT_EQ(depois.mensagem, "Valor Aprox Tributos R$ 8,18 (20,00%) -  Fonte IBPT");
}

}  // namespace
}  // namespace tarvik::model
