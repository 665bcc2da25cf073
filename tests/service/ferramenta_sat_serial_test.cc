// The service and the support tool share the one SAT device: while the tool runs a
// command, an issue waits for it; while an issue runs, the tool waits, and says so.
// The real service binary and tool, the Firebird server and the SAT emulator, whose
// delay setting makes one command long (holding the device: a call that arrives
// meanwhile would be answered "SAT em processamento").
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "model/trava_sat.h"
#include "platform/file_lock.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testutil::Instalacao;

class FerramentaSatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    instalacao = std::make_unique<Instalacao>();
  }

  // Waits until someone holds the installation's device lock (the probe takes it and
  // lets it go at once while it is free); false after a minute.
  bool EsperarDispositivoOcupado() {
    const std::filesystem::path arquivo = instalacao->Pasta() / model::TTravaSAT::kArquivo;
    for (auto fim = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < fim;
         std::this_thread::sleep_for(20ms)) {
      std::error_code erro;
      if (!platform::FileLock::TryAcquire(arquivo, erro) && !erro) return true;
    }
    return false;
  }

  // The emulator's log lines of `comando` ("...|comando|code..."), in order.
  std::vector<std::string> Chamadas() const {
    std::vector<std::string> linhas;
    std::istringstream log(testutil::read_file(instalacao->Raiz() / "estado-sat" / "emulador.log"));
    for (std::string linha; std::getline(log, linha);) {
      const size_t comando = linha.find('|', linha.find('|') + 1);
      if (comando != std::string::npos) linhas.push_back(linha.substr(comando + 1));
    }
    return linhas;
  }

  std::unique_ptr<Instalacao> instalacao;
};

TEST_F(FerramentaSatTest, AnIssueWaitsWhileTheToolRunsALongCommand) {
  testutil::CopiarVenda152(9301);
  instalacao->FalhasDoEmulador({{"AtrasoMs", "8000"}, {"Comandos", "AtualizarSoftwareSAT"}});
  instalacao->Iniciar();
  testutil::ChildProcess ferramenta(
      testutil::tool_binary(),
      {"sat", "--ini", instalacao->Pasta().string(), "AtualizarSoftwareSAT"}, instalacao->Pasta());
  ferramenta.CloseInput();
  ASSERT_TRUE(EsperarDispositivoOcupado()) << ferramenta.ReadOutput(0ms);

  httplib::Result emissao = instalacao->Post("/Sat", R"({"codmov": 9301})");
  ASSERT_TRUE(emissao);
  EXPECT_EQ(emissao->status, 201) << emissao->body << instalacao->Console();
  EXPECT_EQ(ferramenta.Wait(60s), 0);
  EXPECT_NE(ferramenta.ReadOutput(0ms).find("codigoDeRetorno: 14000"), std::string::npos)
      << ferramenta.ReadOutput(0ms);
  EXPECT_EQ(testutil::LerVenda(9301).SAT_STATUS, "ENVIADA");
  // The issue's query and sale went to the device after the update had ended, never to
  // a busy device.
  const std::vector<std::string> esperadas = {"AtualizarSoftwareSAT|14000", "ConsultarSAT|8000",
                                              "EnviarDadosVenda|6000"};
  EXPECT_EQ(Chamadas(), esperadas);
}

TEST_F(FerramentaSatTest, TheToolWaitsWithAMessageWhileAnIssueRuns) {
  testutil::CopiarVenda152(9302);
  instalacao->FalhasDoEmulador({{"AtrasoMs", "6000"}, {"Comandos", "EnviarDadosVenda"}});
  instalacao->Iniciar();
  std::future<httplib::Result> emissao = std::async(
      std::launch::async, [&] { return instalacao->Post("/Sat", R"({"codmov": 9302})"); });
  ASSERT_TRUE(EsperarDispositivoOcupado());

  const testutil::CommandResult consulta = testutil::RunCommand(
      testutil::tool_binary(), {"sat", "--ini", instalacao->Pasta().string(), "ConsultarSAT"},
      instalacao->Pasta(), 120s);
  EXPECT_EQ(consulta.status, 0) << consulta.output;
  EXPECT_NE(consulta.output.find("O SAT está em uso (uma emissão do serviço ou outro comando); "
                                 "aguardando...\n"),
            std::string::npos)
      << consulta.output;
  EXPECT_NE(consulta.output.find("codigoDeRetorno: 8000"), std::string::npos) << consulta.output;

  httplib::Result resultado = emissao.get();
  ASSERT_TRUE(resultado);
  EXPECT_EQ(resultado->status, 201) << resultado->body;
  EXPECT_EQ(testutil::LerVenda(9302).SAT_STATUS, "ENVIADA");
  // The issue's query and sale, then the tool's query.
  const std::vector<std::string> esperadas = {"ConsultarSAT|8000", "EnviarDadosVenda|6000",
                                              "ConsultarSAT|8000"};
  EXPECT_EQ(Chamadas(), esperadas);
}

}  // namespace
}  // namespace tarvik
