/*
 * Checks TPdvSATConfigArquivos through a TPdvSAT component and on its own: default folders and
 * prefixes, trailing-delimiter trimming, the month/day coupling and the folders CalcPath builds.
 * Through the component, CalcPath takes the fallback CNPJ from Config().emit_CNPJ, and the model
 * level comes out as "CFe".
 */
#include "sat/config_arquivos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/date_time.h"
#include "platform/executable_path.h"
#include "sat/pdv_sat.h"

namespace tarvik::sat {
namespace {

TEST(TPdvSATConfigArquivosTest, FoldersAndSeparationFlags) {
  TPdvSAT sat;
  TPdvSATConfigArquivos& arquivos = sat.ConfigArquivos();
  // Built the same way Pasta builds it, so the test holds wherever the binary runs.
  std::string exe_dir = platform::ExecutablePath().parent_path().string() +
                        static_cast<char>(std::filesystem::path::preferred_separator);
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
  // An empty APath falls back to PastaCFeVenda, and only a trailing delimiter is added.
  EXPECT_EQ(sat.CalcPath("", "", data), "/v/");
  // A given APath is used as it is, and its trailing '/' is not doubled.
  EXPECT_EQ(sat.CalcPath("/outra/", "", data), "/outra/");
  arquivos.SetSepararPorMes(true);
  // Month without year puts year and month in one folder.
  EXPECT_EQ(sat.CalcPath("", "", data), "/v/202412/");
  arquivos.SepararPorAno = true;
  arquivos.SetSepararPorDia(true);
  // Day implies month, and with the year flag set the date splits into three levels.
  EXPECT_EQ(sat.CalcPath("", "", data), "/v/2024/12/05/");
  arquivos.SepararPorAno = false;
  arquivos.SetSepararPorMes(false);
  arquivos.SepararPorCNPJ = true;
  arquivos.SepararPorModelo = true;
  // The CNPJ passed in wins over the component's and is reduced to digits.
  EXPECT_EQ(sat.CalcPath("", "11.222.333/0001-81", data), "/v/11222333000181/CFe/");
  sat.Config().emit_CNPJ = "99.888.777/0001-66";
  // With no CNPJ passed, the emitter's CNPJ from Config() stands in.
  EXPECT_EQ(sat.CalcPath("", "", data), "/v/99888777000166/CFe/");
  sat.Config().emit_CNPJ.clear();
  // With no digits in either CNPJ, the CNPJ level is left out and the model level stays.
  EXPECT_EQ(sat.CalcPath("", "", data), "/v/CFe/");
  // Without a date the current one is used.
  arquivos.SepararPorCNPJ = arquivos.SepararPorModelo = false;
  arquivos.SepararPorAno = true;
  EXPECT_EQ(sat.CalcPath("", "", 0), "/v/" + base::FormatDateTime("yyyy", base::Now()) + "/");
}

// Without a component: what CalcPath needs beyond the settings comes with the call.
TEST(TPdvSATConfigArquivosTest, CalcPathTakesTheComponentsValues) {
  TPdvSATConfigArquivos arquivos;
  arquivos.SetPastaCFeVenda("/v");
  arquivos.SepararPorCNPJ = arquivos.SepararPorModelo = true;
  base::TDateTime data = base::EncodeDate(2024, 12, 5);
  // Here the fallback CNPJ and the model name come straight from the call.
  EXPECT_EQ(arquivos.CalcPath("", "", data, "99.888.777/0001-66", "Modelo", nullptr),
            "/v/99888777000166/Modelo/");
  std::string cnpj_visto;
  auto evento = [&](std::string& path, const std::string& cnpj, base::TDateTime) {
    cnpj_visto = cnpj;
    path = "/reescrita";
  };
  // The event replaces the folder and still gets a trailing delimiter. It sees the CNPJ already
  // reduced to digits.
  EXPECT_EQ(arquivos.CalcPath("", "11.222.333/0001-81", data, "", "CFe", evento), "/reescrita/");
  EXPECT_EQ(cnpj_visto, "11222333000181");
}

}  // namespace
}  // namespace tarvik::sat
