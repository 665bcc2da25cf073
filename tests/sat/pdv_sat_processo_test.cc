// The worker-process driver against the SAT emulator: a library that hangs or
// crashes inside a call costs that command, with a clear error, and the component
// goes on with a fresh worker; a coupon issued by a sale that hung is recovered.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cfe/cfe.h"
#include "sat/emulador_fixture.h"

namespace tarvik::sat::testing {
namespace {

namespace fs = std::filesystem;

const char kNaoRespondeu[] = "O SAT não respondeu em 1 s";
const char kTerminou[] = "A biblioteca do SAT terminou inesperadamente";

// Limits of 1 s apply to the calls that hang; starting a worker keeps the default
// limit, as it may be slow on a loaded machine.
class PdvSATProcessoTest : public EmuladorFixture {
 protected:
  void SetUp() override {
    sat.ConfigProcesso().TempoLimiteVenda = 1;
    sat.Inicializar();
  }
  // `action`'s commands with every limit at 1 s.
  void ComLimiteCurto(const std::function<void()>& action) {
    TPdvSATProcessoConfig& config = sat.ConfigProcesso();
    int limite = config.TempoLimite;
    config.TempoLimite = 1;
    action();
    config.TempoLimite = limite;
  }
  // The component answers again, through a worker started for it.
  void Responde() {
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000) << sat.RespostaComando();
  }
};

INSTANTIATE_TEST_SUITE_P(, PdvSATProcessoTest, ::testing::Values(true), NomeDoDriver);

TEST_P(PdvSATProcessoTest, HangOrCrashCostsOneCommand) {
  struct {
    const char* falha;
    const char* comando;
    const char* erro;
  } cases[] = {
      {"Travar", "ConsultarSAT", kNaoRespondeu},
      {"Abortar", "ConsultarSAT", kTerminou},
      {"Travar", "ConsultarStatusOperacional", kNaoRespondeu},
      {"Abortar", "ConsultarStatusOperacional", kTerminou},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.falha) + " " + c.comando);
    Falhas({{c.falha, "1"}, {"Comandos", c.comando}});
    ComLimiteCurto([&] {
      EXPECT_EQ(ErroDe([&] {
                  std::string(c.comando) == "ConsultarSAT" ? sat.ConsultarSAT()
                                                           : sat.ConsultarStatusOperacional();
                }),
                c.erro);
    });
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_TRUE(sat.Inicializado());
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
    Responde();
  }
}

TEST_P(PdvSATProcessoTest, SaleThatHungLeavesItsCouponToTheSessionQuery) {
  for (const char* falha : {"Travar", "Abortar"}) {
    SCOPED_TRACE(falha);
    Falhas({{falha, "1"}, {"Comandos", "EnviarDadosVenda"}});
    sessoes = {5001};
    std::string erro = ErroDe([&] { sat.EnviarDadosVenda(VendaDeTeste(3)); });
    EXPECT_EQ(erro, std::string(falha) == "Travar" ? kNaoRespondeu : kTerminou);
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_FALSE(fs::exists(dir / "Vendas"));

    sat.CFe().Clear();
    sat.ConsultarNumeroSessao(5001);
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
    EXPECT_EQ(sat.Resposta().numeroSessao(), 5001);
    EXPECT_EQ(sat.CFe().Det.Count(), 3);
    EXPECT_TRUE(fs::exists(dir / "Vendas" / ("AD" + sat.CFe().infCFe.ID + ".xml")));
    fs::remove_all(dir / "Vendas");
  }
  // The next issue, hundreds of items through the fresh worker.
  sat.EnviarDadosVenda(VendaDeTeste(500));
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().Det.Count(), 500);
}

TEST_P(PdvSATProcessoTest, TheSaleHasItsOwnLimit) {
  sat.ConfigProcesso().TempoLimiteVenda = 10;
  Falhas({{"AtrasoMs", "1500"}});
  ComLimiteCurto([&] {
    sat.EnviarDadosVenda(VendaDeTeste(1));
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }), kNaoRespondeu);
  });
  Falhas({});
  Responde();
}

TEST_P(PdvSATProcessoTest, LibraryGoneWhenTheWorkerIsReplaced) {
  sat.DesInicializar();
  // The library's name is kept in slashes on every system.
  fs::path copia = dir.path() / u8"sat com espaço" / "libsat.so";
  fs::create_directories(copia.parent_path());
  fs::copy_file(SAT_EMULADOR_LIB, copia);
  sat.SetNomeDLL(copia.generic_string());
  sat.Inicializar();
  Responde();
  Falhas({{"Abortar", "1"}});
  EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }), kTerminou);
  fs::remove(copia);
  EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }),
            "Arquivo não encontrado: " + copia.generic_string());
  fs::copy_file(SAT_EMULADOR_LIB, copia);
  Responde();
}

TEST_P(PdvSATProcessoTest, WorkerProgramMissing) {
  sat.DesInicializar();
  std::string programa = (dir / "nao-existe" / "tarvik-sat-worker").string();
  sat.ConfigProcesso().Programa = programa;
  // The reason is the system's own text ("No such file or directory", "Path not found").
  const std::string erro = ErroDe([&] { sat.Inicializar(); });
  const std::string inicio = "Erro ao iniciar o processo do SAT: " + programa + ": ";
  EXPECT_EQ(erro.substr(0, inicio.size()), inicio);
  EXPECT_GT(erro.size(), inicio.size()) << erro;
  EXPECT_FALSE(sat.Inicializado());
}

TEST_P(PdvSATProcessoTest, ExecutionIsChosenOnlyWhileNotInitialised) {
  EXPECT_EQ(ErroDe([&] { sat.SetProcessoSeparado(false); }),
            "Não é possível mudar a execução do SAT com o SAT Inicializado");
  sat.DesInicializar();
  sat.SetProcessoSeparado(false);
  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
  sat.Inicializar();
  Responde();
}

}  // namespace
}  // namespace tarvik::sat::testing
