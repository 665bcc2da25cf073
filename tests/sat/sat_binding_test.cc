// The vendor-library binding, against small test libraries loaded by path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sat/driver_dinamico.h"
#include "sat/erro.h"
#include "sat/fabrica_driver.h"
#include "sat/sat_fixture.h"
#include "testutil/paths.h"

namespace tarvik::sat::testing {
namespace {

// Each test gets a temporary answer file preloaded with a session-123 answer, and the test library
// reads it through SAT_TESTE_RESPOSTA. `respostas` is declared before `resposta` because
// `resposta`'s initialiser uses it, and members are initialised in declaration order.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SAT_TESTE_RESPOSTA", resposta.string().c_str(), 1);
    testutil::write_file(resposta, "123|08000|SAT em operação||");
  }
  void TearDown() override { unsetenv("SAT_TESTE_RESPOSTA"); }
  testutil::TempDir respostas;
  std::filesystem::path resposta = respostas / "resposta";
};

// The factory gives each model its display name, and satNenhum reads as undefined.
TEST_F(BindingTest, ModelsAndTheirNames) {
  EXPECT_EQ(CriarDriverSAT(TPdvSATModelo::satNenhum)->ModeloStr(), "Não Definido");
  EXPECT_EQ(CriarDriverSAT(TPdvSATModelo::satDinamico_cdecl)->ModeloStr(),
            "Emulador_SAT_Dinamico_cdecl");
  EXPECT_EQ(CriarDriverSAT(TPdvSATModelo::satDinamico_stdcall)->ModeloStr(),
            "Emulador_SAT_Dinamico");
}

// The driver for no model throws for every command. Its message starts with the command's name and
// the model name.
TEST_F(BindingTest, BaseDriverRefusesEveryCommand) {
  auto driver = CriarDriverSAT(TPdvSATModelo::satNenhum);
  std::string message = ErroDe([&] { driver->ConsultarSAT(1); });
  EXPECT_EQ(
      message.rfind("Procedure: ConsultarSAT \r\n não implementada para o SAT: Não Definido", 0),
      0u)
      << message;
  EXPECT_NE(ErroDe([&] { driver->EnviarDadosVenda(1, "x", "<CFe/>"); }).find("EnviarDadosVenda"),
            std::string::npos);
}

// A path with a folder whose file does not exist is reported as a missing file.
TEST_F(BindingTest, MissingFileInAFolder) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  testutil::TempDir dir;
  std::string path = (dir / "SAT.DLL").string();
  EXPECT_EQ(ErroDe([&] { driver.LoadDLLFunctions(path); }), "Arquivo não encontrado: " + path);
}

// A bare name that cannot load is not reported as missing. It fails on the first export bound,
// AssociarAssinatura.
TEST_F(BindingTest, BareNameThatCannotLoadNamesTheFirstExport) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_stdcall);
  EXPECT_EQ(ErroDe([&] { driver.LoadDLLFunctions("libsat-que-nao-existe.so"); }),
            "Erro ao carregar a função: AssociarAssinatura na Biblioteca: "
            "libsat-que-nao-existe.so");
}

// A file that exists but is not a library also fails on the first export.
TEST_F(BindingTest, FileThatIsNoLibrary) {
  testutil::TempDir dir;
  std::string path = (dir / "SAT.DLL").string();
  testutil::write_file(path, "not a library");
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  EXPECT_EQ(ErroDe([&] { driver.LoadDLLFunctions(path); }),
            "Erro ao carregar a função: AssociarAssinatura na Biblioteca: " + path);
}

TEST_F(BindingTest, MissingExportAbortsTheLoad) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  EXPECT_EQ(ErroDe([&] { driver.LoadDLLFunctions(SAT_TESTE_SEM_VENDA_LIB); }),
            std::string("Erro ao carregar a função: EnviarDadosVenda na Biblioteca: ") +
                SAT_TESTE_SEM_VENDA_LIB);
  // Nothing stays bound after the failed load.
  EXPECT_NE(ErroDe([&] { driver.ConsultarSAT(1); }).find("Erro ao carregar a função: ConsultarSAT"),
            std::string::npos);
}

// ConsultarUltimaSessaoFiscal is the export a load tolerates missing. Its absence surfaces only
// when that command is called, and the other commands keep working.
TEST_F(BindingTest, MissingLastSessionQueryIsToleratedUntilCalled) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  driver.LoadDLLFunctions(SAT_TESTE_SEM_ULTIMA_LIB);
  EXPECT_EQ(driver.ConsultarSAT(1), "123|08000|SAT em operação||");
  EXPECT_EQ(ErroDe([&] { driver.ConsultarUltimaSessaoFiscal(1, "cod"); }),
            std::string("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: ") +
                SAT_TESTE_SEM_ULTIMA_LIB);
}

TEST_F(BindingTest, EveryExportIsCalledAndItsAnswerCopied) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  driver.LoadDLLFunctions(SAT_TESTE_LIB);
  const std::string expected = "123|08000|SAT em operação||";
  // All sixteen exports answer with the preloaded text, so each one was bound and called.
  std::string answers[] = {
      driver.AssociarAssinatura(1, "c", "v", "a"),
      driver.AtivarSAT(1, 1, "c", "n", 35),
      driver.AtualizarSoftwareSAT(1, "c"),
      driver.BloquearSAT(1, "c"),
      driver.CancelarUltimaVenda(1, "c", "k", "d"),
      driver.ComunicarCertificadoICPBRASIL(1, "c", "d"),
      driver.ConfigurarInterfaceDeRede(1, "c", "d"),
      driver.ConsultarNumeroSessao(1, "c", 2),
      driver.ConsultarSAT(1),
      driver.ConsultarStatusOperacional(1, "c"),
      driver.ConsultarUltimaSessaoFiscal(1, "c"),
      driver.DesbloquearSAT(1, "c"),
      driver.EnviarDadosVenda(1, "c", "d"),
      driver.ExtrairLogs(1, "c"),
      driver.TesteFimAFim(1, "c", "d"),
      driver.TrocarCodigoDeAtivacao(1, "c", 1, "n", "n"),
  };
  for (const std::string& answer : answers) EXPECT_EQ(answer, expected);

  // The answer is copied into a std::string. Rewriting the answer file afterwards changes only the
  // next call's result, never the kept value.
  std::string kept = driver.ConsultarSAT(1);
  testutil::write_file(resposta, "outra");
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(driver.ConsultarSAT(1), "outra");
}

// Every row of the command table reaches its export with its session number, in this
// process and through the worker.
TEST_F(BindingTest, EveryCommandReachesItsExportInBothDrivers) {
  std::string registro = (respostas / "registro").string();
  setenv("SAT_TESTE_REGISTRO", registro.c_str(), 1);
  TPdvSATProcessoConfig processo;
  processo.Programa = TARVIK_SAT_WORKER;
  for (bool separado : {false, true}) {
    SCOPED_TRACE(separado ? "Processo" : "Interno");
    // Passing a process config selects the worker-process driver, while nullopt keeps the calls in
    // this process.
    auto driver = CriarDriverSAT(TPdvSATModelo::satDinamico_cdecl,
                                 separado ? std::optional(processo) : std::nullopt);
    driver->LoadDLLFunctions(SAT_TESTE_LIB);
    for (size_t i = 0; i < kNumeroComandos; ++i) {
      const DescricaoComando& descricao = Descricao(static_cast<Comando>(i));
      std::vector<Argumento> argumentos;
      for (TipoArgumento tipo : descricao.argumentos) {
        // Integer arguments are 700 plus the command's index, so the session number recorded for
        // each command is distinct.
        if (tipo == TipoArgumento::Inteiro)
          argumentos.emplace_back(static_cast<int32_t>(700 + i));
        else
          argumentos.emplace_back(std::string_view("texto"));
      }
      EXPECT_EQ(driver->Executar(static_cast<Comando>(i), argumentos),
                "123|08000|SAT em operação||");
      // The export's name and the session number head what the library received.
      std::string recebido = testutil::read_file(registro);
      // `rfind` from position 0 is a prefix check: the record must start with the export's name
      // and then its session number.
      EXPECT_EQ(
          recebido.rfind(std::string(descricao.nome) + "\n" + std::to_string(700 + i) + "\n", 0),
          0u)
          << recebido;
    }
    // A call with too few arguments is refused by name in both drivers before reaching the
    // library.
    EXPECT_EQ(ErroDe([&] { driver->Executar(Comando::ConsultarSAT, {}); }),
              "Argumentos inválidos para ConsultarSAT");
  }
  unsetenv("SAT_TESTE_REGISTRO");
}

// Unloading unbinds every export, so a call reports the load error. A later load binds them all
// again.
TEST_F(BindingTest, UnloadClearsEveryEntry) {
  TPdvSATDinamico driver(TPdvSATModelo::satDinamico_cdecl);
  driver.LoadDLLFunctions(SAT_TESTE_LIB);
  driver.UnLoadDLLFunctions();
  EXPECT_EQ(ErroDe([&] { driver.ConsultarSAT(1); }),
            std::string("Erro ao carregar a função: ConsultarSAT na Biblioteca: ") + SAT_TESTE_LIB);
  driver.LoadDLLFunctions(SAT_TESTE_LIB);
  EXPECT_EQ(driver.ConsultarSAT(1), "123|08000|SAT em operação||");
}

}  // namespace
}  // namespace tarvik::sat::testing
