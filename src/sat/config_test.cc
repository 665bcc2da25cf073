#include "sat/config.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "platform/executable_path.h"
#include "sat/erro.h"
#include "sat/pdv_sat.h"

namespace tarvik::sat {
namespace {

TEST(TPdvSATConfigTest, OwnerIsRequired) {
  EXPECT_THROW(TPdvSATConfig(nullptr), EPdvSATErro);
  try {
    TPdvSATConfigArquivos arquivos(nullptr);
    FAIL();
  } catch (const EPdvSATErro& e) {
    EXPECT_STREQ(e.what(), "Dono de TPdvSATConfig deve ser TPdvSAT");
  }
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
  config.SetEhUTF8(false);
  EXPECT_EQ(config.PaginaDeCodigo, 1252);  // only 65001 is turned off
  config.emit_CNPJ = "x";
  config.ide_numeroCaixa = 5;
  config.Clear();
  EXPECT_EQ(config.emit_CNPJ, "");
  EXPECT_EQ(config.ide_numeroCaixa, 0);
  EXPECT_EQ(config.PaginaDeCodigo, 1252);
}

TEST(TPdvSATConfigArquivosTest, FoldersAndSeparationFlags) {
  TPdvSAT sat;
  TPdvSATConfigArquivos& arquivos = sat.ConfigArquivos();
  std::string exe_dir = platform::ExecutablePath().parent_path().string() + "/";
  EXPECT_EQ(arquivos.PastaCFeVenda(), exe_dir + "Vendas");
  EXPECT_EQ(arquivos.PastaCFeCancelamento(), exe_dir + "Cancelamentos");
  EXPECT_EQ(arquivos.PastaEnvio(), exe_dir + "Enviado");
  EXPECT_EQ(arquivos.PrefixoArqCFe, "AD");
  EXPECT_EQ(arquivos.PrefixoArqCFeCanc, "ADC");
  arquivos.SetPastaCFeVenda("/srv/cupons/");
  EXPECT_EQ(arquivos.PastaCFeVenda(), "/srv/cupons");

  arquivos.SetSepararPorDia(true);
  EXPECT_TRUE(arquivos.SepararPorMes());
  arquivos.SetSepararPorMes(false);
  EXPECT_FALSE(arquivos.SepararPorDia());
}

TEST(TPdvSATConfigArquivosTest, CalcPath) {
  TPdvSAT sat;
  TPdvSATConfigArquivos& arquivos = sat.ConfigArquivos();
  arquivos.SetPastaCFeVenda("/v");
  base::TDateTime data = base::EncodeDate(2024, 12, 5);
  EXPECT_EQ(arquivos.CalcPath("", "", data), "/v/");
  EXPECT_EQ(arquivos.CalcPath("/outra/", "", data), "/outra/");
  arquivos.SetSepararPorMes(true);
  EXPECT_EQ(arquivos.CalcPath("", "", data), "/v/202412/");
  arquivos.SepararPorAno = true;
  arquivos.SetSepararPorDia(true);
  EXPECT_EQ(arquivos.CalcPath("", "", data), "/v/2024/12/05/");
  arquivos.SepararPorAno = false;
  arquivos.SetSepararPorMes(false);
  arquivos.SepararPorCNPJ = true;
  arquivos.SepararPorModelo = true;
  EXPECT_EQ(arquivos.CalcPath("", "11.222.333/0001-81", data), "/v/11222333000181/CFe/");
  sat.Config().emit_CNPJ = "99.888.777/0001-66";
  EXPECT_EQ(arquivos.CalcPath("", "", data), "/v/99888777000166/CFe/");
  sat.Config().emit_CNPJ.clear();
  EXPECT_EQ(arquivos.CalcPath("", "", data), "/v/CFe/");
  // Without a date the current one is used.
  arquivos.SepararPorCNPJ = arquivos.SepararPorModelo = false;
  arquivos.SepararPorAno = true;
  EXPECT_EQ(arquivos.CalcPath("", "", 0), "/v/" + base::FormatDateTime("yyyy", base::Now()) + "/");
}

}  // namespace
}  // namespace tarvik::sat
