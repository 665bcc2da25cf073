/*
 * Checks that TPdvSATConfig is an independent, copyable value, and that the component's instance
 * has the expected defaults, code-page switching and Clear.
 */
#include "sat/config.h"

#include <gtest/gtest.h>

#include "sat/pdv_sat.h"

namespace tarvik::sat {
namespace {

// The settings are a plain value: made without a component, copied whole.
TEST(TPdvSATConfigTest, IsAValueOfItsOwn) {
  TPdvSATConfig config;
  EXPECT_DOUBLE_EQ(config.infCFe_versaoDadosEnt, 0.07);
  config.emit_CNPJ = "x";
  // The copy shares no string with the original.
  TPdvSATConfig copia = config;
  copia.emit_CNPJ = "y";
  EXPECT_EQ(config.emit_CNPJ, "x");
  EXPECT_EQ(copia.emit_CNPJ, "y");
}

TEST(TPdvSATConfigTest, CodePageAndClear) {
  TPdvSAT sat;
  TPdvSATConfig& config = sat.Config();
  EXPECT_DOUBLE_EQ(config.infCFe_versaoDadosEnt, 0.07);
  EXPECT_EQ(config.ide_tpAmb, cfe::taHomologacao);
  EXPECT_EQ(config.emit_cRegTribISSQN, cfe::RTISSMicroempresaMunicipal);
  config.SetEhUTF8(true);
  EXPECT_EQ(config.PaginaDeCodigo, 65001);
  EXPECT_TRUE(config.EhUTF8());
  config.PaginaDeCodigo = 1252;
  // Only the UTF-8 code page is reset, so 1252 is kept.
  config.SetEhUTF8(false);
  EXPECT_EQ(config.PaginaDeCodigo, 1252);  // only 65001 is turned off
  config.emit_CNPJ = "x";
  config.ide_numeroCaixa = 5;
  // Clear resets the other fields but keeps the 1252 code page.
  config.Clear();
  EXPECT_EQ(config.emit_CNPJ, "");
  EXPECT_EQ(config.ide_numeroCaixa, 0);
  EXPECT_EQ(config.PaginaDeCodigo, 1252);
}

}  // namespace
}  // namespace tarvik::sat
