// The folder an accepted coupon is recorded under. Serial: it changes seed companies
// that other tests read.
#include <gtest/gtest.h>

#include "model/data_module.h"
#include "testutil/erp_database.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

class CaminhoVendasTest : public VendaFixture {};

// Only company 2, once set to level 19, gets the configured sales server and the TARVIK share.
// Company 3 at the same level, and company 1, get this machine's name and the LUDRA share.
TEST_F(CaminhoVendasTest, TheSalesServerOnlyForLevel19AndCode2) {
  EscreverIni("ServidorVendas=SERVIDOR01\r\n");
  auto module = testutil::OpenErpModule();
  testutil::ExecSql(*module, "UPDATE EMPRESA SET NIVEL = 19 WHERE CODIGO IN (2, 3)");
  // The change is committed so that the sale opened by the fixture sees the new levels.
  module->IBT_Ludra.Commit();
  struct Caso {
    const char* empresa;
    std::string caminho;
  } casos[] = {
      {"2", "\\\\SERVIDOR01\\ZEL\\TARVIK\\Vendas"},
      {"3", "\\\\" + TSat::SysComputerName() + "\\ZEL\\LUDRA\\Vendas"},
      {"1", "\\\\" + TSat::SysComputerName() + "\\ZEL\\LUDRA\\Vendas"},
  };
  for (const Caso& caso : casos) {
    Abrir(152, caso.empresa);
    EXPECT_EQ(sat->CaminhoVendas(), caso.caminho) << caso.empresa;
  }
  // A fresh module puts back the seed levels of companies 2 and 3, which other tests read, and
  // commits them.
  module = testutil::OpenErpModule();
  testutil::ExecSql(*module, "UPDATE EMPRESA SET NIVEL = 10 WHERE CODIGO = 2");
  testutil::ExecSql(*module, "UPDATE EMPRESA SET NIVEL = 26 WHERE CODIGO = 3");
  module->IBT_Ludra.Commit();
}

}  // namespace
}  // namespace tarvik::model::testing
