// Exactly-once issuing on the real service binary: the journal of issues, the recovery
// of coupons whose answer or record was lost, and no second coupon for a sale.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "journal/diario.h"
#include "model/data_module.h"
#include "testutil/erp_database.h"
#include "testutil/esperar.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/smtp.h"
#include "testutil/tcp_relay.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using journal::EstadoEmissao;
using testutil::CopiarVenda152;
using testutil::EsperarAte;
using testutil::LerVenda;

// Each test gets a fresh installation, created only after the Firebird check in SetUp. Tests start
// it themselves, some after writing an INI first.
class DiarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    instalacao = std::make_unique<testutil::Instalacao>();
  }

  // A request that gets no HTTP answer returns status 0 plus the error text. Tests use this to
  // assert that no answer came, as after a kill.
  std::pair<int, std::string> Emitir(int codmov) {
    httplib::Result result =
        instalacao->Post("/Sat", R"({"codmov": )" + std::to_string(codmov) + "}");
    if (!result) return {0, "sem resposta: " + httplib::to_string(result.error())};
    return {result->status, result->body};
  }

  // The journal as support sees it (the service keeps it open meanwhile).
  std::vector<journal::TEmissao> Entradas() {
    // Opens the journal file with a separate TDiario while the service keeps it open, and reads up
    // to 1000 entries.
    journal::TDiario diario(instalacao->ArquivoDiario());
    return diario.Listar(1000);
  }
  std::vector<journal::TEmissao> EntradasDaVenda(int codmov) {
    std::vector<journal::TEmissao> daVenda;
    for (const journal::TEmissao& e : Entradas())
      if (e.Codmov == codmov) daVenda.push_back(e);
    return daVenda;
  }

  // A sale counts as recorded when its ERP row has SAT_STATUS "ENVIADA".
  bool Registrada(int codmov) { return LerVenda(codmov).SAT_STATUS == "ENVIADA"; }

  std::unique_ptr<testutil::Instalacao> instalacao;
};

TEST_F(DiarioTest, ALostAnswerIsRecordedByTheNextRequestOrARestart) {
  instalacao->Iniciar();
  instalacao->FalhasDoEmulador({{"RespostaPerdida", "2"}, {"Comandos", "EnviarDadosVenda"}});
  CopiarVenda152(6401);
  CopiarVenda152(6402);
  // Coupon counts are compared with this baseline, so only coupons issued during this test count.
  const int antes = instalacao->CuponsEmitidos();

  // The device issued, the answer never came: to the caller a refused sale.
  EXPECT_EQ(Emitir(6401).first, 201);
  // The device has counted a coupon, but the row stays unrecorded and the journal holds a single
  // open entry.
  EXPECT_EQ(LerVenda(6401).SAT_STATUS, "");
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
  std::vector<journal::TEmissao> entradas = EntradasDaVenda(6401);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Aberta);

  // Sent again, the sale is not issued twice: the session's coupon is recorded.
  EXPECT_EQ(Emitir(6401).first, 201);
  const testutil::LinhaVenda linha = LerVenda(6401);
  EXPECT_EQ(linha.SAT_STATUS, "ENVIADA");
  // The recorded number is baseline + 1, which is the coupon from the first try. The unchanged
  // count shows that no second coupon was issued.
  EXPECT_EQ(linha.SAT_NRO, antes + 1);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
  EXPECT_TRUE(
      std::filesystem::exists(instalacao->PastaVendas() / ("AD" + linha.SAT_CHAVE + ".xml")));
  entradas = EntradasDaVenda(6401);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Registrada);
  EXPECT_EQ(entradas[0].Chave, linha.SAT_CHAVE);

  // The same after a restart, with nobody sending the sale again.
  EXPECT_EQ(Emitir(6402).first, 201);
  EXPECT_EQ(LerVenda(6402).SAT_STATUS, "");
  // A stop and start with no new request must still record 6402. SAT_NRO baseline + 2 shows it is
  // the second coupon of this test, not a fresh one.
  instalacao->Parar();
  instalacao->Iniciar();
  EXPECT_TRUE(EsperarAte([&] { return Registrada(6402); }, 30s)) << instalacao->Console();
  EXPECT_EQ(LerVenda(6402).SAT_NRO, antes + 2);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 2);
}

TEST_F(DiarioTest, TheDatabaseGoneAfterTheDeviceAcceptedIsRecordedOnceItIsBack) {
  const testutil::FirebirdServer fb = *testutil::TestFirebird();
  // The service reaches Firebird through this relay, so the test can cut the database mid-issue.
  // The port falls back to 3050 when the server names none.
  testutil::TcpRelay relay(fb.Host, fb.Port.empty() ? 3050 : std::stoi(fb.Port));
  // A one-second recovery interval lets the background record the coupon soon after the relay
  // comes back.
  instalacao->BancoPelaPorta(relay.Port(), "", "[Diario]\r\nIntervaloRecuperacao=1\r\n");
  instalacao->Iniciar();
  CopiarVenda152(6411);
  const int antes = instalacao->CuponsEmitidos();
  // A 3000 ms delay on the sale command keeps the device busy long enough for the cut below.
  instalacao->FalhasDoEmulador({{"AtrasoMs", "3000"}, {"Comandos", "EnviarDadosVenda"}});

  auto emissao = std::async(std::launch::async, [&] { return Emitir(6411); });
  // The entry is committed before the sale goes to the device: the device is now busy.
  ASSERT_TRUE(EsperarAte([&] { return !EntradasDaVenda(6411).empty(); }, 20s));
  // The cut happens after the journal entry exists but before the delayed device answer arrives.
  relay.Cortar();
  auto [status, corpo] = emissao.get();
  EXPECT_EQ(status, 400);
  // rfind with position 0 works as a prefix test: the body must begin with the two carriage
  // returns and the error text.
  EXPECT_EQ(corpo.rfind("\r\rErro ao GERAR SAT! ", 0), 0u) << corpo;
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
  std::vector<journal::TEmissao> entradas = EntradasDaVenda(6411);
  ASSERT_EQ(entradas.size(), 1u);
  // The state Emitida with a key means the device accepted but the row was never written. The XML
  // is on disk anyway.
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Emitida);
  const std::string chave = entradas[0].Chave;
  EXPECT_TRUE(std::filesystem::exists(instalacao->PastaVendas() / ("AD" + chave + ".xml")));

  // After the relay returns, the background records the same key and issues no new coupon. The
  // entry then reaches Registrada.
  relay.Religar();
  EXPECT_TRUE(EsperarAte([&] { return Registrada(6411); }, 30s)) << instalacao->Console();
  EXPECT_EQ(LerVenda(6411).SAT_CHAVE, chave);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
  EXPECT_TRUE(EsperarAte(
      [&] { return EntradasDaVenda(6411).at(0).Estado == EstadoEmissao::Registrada; }, 10s));
}

TEST_F(DiarioTest, AServiceKilledAfterTheDeviceAcceptedRecordsTheCouponAfterARestart) {
  // A 60-second sale limit keeps the service waiting on the hung library until the kill.
  instalacao->EscreverIni("TempoLimiteVenda=60\r\n");
  instalacao->Iniciar();
  CopiarVenda152(6421);
  const int antes = instalacao->CuponsEmitidos();
  // The library issues and never returns: the service waits for the answer.
  instalacao->FalhasDoEmulador({{"Travar", "1"}, {"Comandos", "EnviarDadosVenda"}});
  auto emissao = std::async(std::launch::async, [&] { return Emitir(6421); });
  // Waiting for the device's count ensures the kill lands after the device accepted the sale.
  ASSERT_TRUE(EsperarAte([&] { return instalacao->CuponsEmitidos() == antes + 1; }, 30s));
  instalacao->Matar();
  EXPECT_EQ(emissao.get().first, 0);  // no answer
  EXPECT_EQ(LerVenda(6421).SAT_STATUS, "");

  // Faults are cleared before the restart, so the recovery's calls to the device are not hung.
  instalacao->FalhasDoEmulador({});
  instalacao->Iniciar();
  EXPECT_TRUE(EsperarAte([&] { return Registrada(6421); }, 30s)) << instalacao->Console();
  EXPECT_EQ(LerVenda(6421).SAT_NRO, antes + 1);
  // And sent again, it stays that one coupon.
  EXPECT_EQ(Emitir(6421).first, 201);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
}

// Two rounds over 25 sales give 50 concurrent requests, two for each sale.
TEST_F(DiarioTest, FiftyRequestsForTwentyFiveSalesIssueTwentyFiveCoupons) {
  instalacao->Iniciar();
  std::vector<int> vendas;
  for (int i = 0; i < 25; ++i) vendas.push_back(6500 + i);
  for (int venda : vendas) CopiarVenda152(venda);
  const int antes = instalacao->CuponsEmitidos();
  std::vector<std::future<std::pair<int, std::string>>> pedidos;
  for (int vez = 0; vez < 2; ++vez)
    for (int venda : vendas)
      pedidos.push_back(std::async(std::launch::async, [this, venda] { return Emitir(venda); }));
  for (auto& pedido : pedidos) {
    auto [status, corpo] = pedido.get();
    EXPECT_EQ(status, 201) << corpo;
  }
  // Exactly 25 new coupons, 25 distinct numbers in the set and one journal entry per sale show
  // that no duplicate request issued twice.
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 25);
  std::set<int> numeros;
  for (int venda : vendas) {
    const testutil::LinhaVenda linha = LerVenda(venda);
    EXPECT_EQ(linha.SAT_STATUS, "ENVIADA") << venda;
    numeros.insert(linha.SAT_NRO);
    const std::vector<journal::TEmissao> entradas = EntradasDaVenda(venda);
    ASSERT_EQ(entradas.size(), 1u) << venda;  // one sale command each
    EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Registrada);
  }
  EXPECT_EQ(numeros.size(), 25u);
}

// By default, repeating a request for a recorded sale returns the same body and key and issues no
// new coupon.
TEST_F(DiarioTest, ARecordedSaleIsSentAgainOnlyWhenTheInstallationAsksForIt) {
  instalacao->Iniciar();
  CopiarVenda152(6431);
  const int antes = instalacao->CuponsEmitidos();
  EXPECT_EQ(Emitir(6431),
            std::make_pair(201, std::string(R"({"Status":"201","Codmov":"6431","Codemp":"1"})")));
  const std::string chave = LerVenda(6431).SAT_CHAVE;
  EXPECT_EQ(Emitir(6431),
            std::make_pair(201, std::string(R"({"Status":"201","Codmov":"6431","Codemp":"1"})")));
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);
  EXPECT_EQ(LerVenda(6431).SAT_CHAVE, chave);

  // The row loses its record: the journal's coupon is recorded again, nothing is sent.
  auto reiniciar_linha = [] {
    // Clears the record columns directly in the ERP and commits. The service then sees the row as
    // never recorded.
    std::unique_ptr<model::TDataModule1> erp = testutil::OpenErpModule();
    testutil::ExecSql(*erp,
                      "UPDATE MOVTO SET SAT_STATUS = NULL, SAT_CHAVE = NULL WHERE CODIGO = 6431");
    erp->IBT_Ludra.Commit();
  };
  reiniciar_linha();
  EXPECT_EQ(Emitir(6431).first, 201);
  EXPECT_EQ(LerVenda(6431).SAT_CHAVE, chave);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);

  // Asked for, a recorded or reset sale is sent again.
  instalacao->EscreverIni("ReenviarVendaEnviada=S\r\n");
  EXPECT_EQ(Emitir(6431).first, 201);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 2);
  EXPECT_NE(LerVenda(6431).SAT_CHAVE, chave);
  reiniciar_linha();
  EXPECT_EQ(Emitir(6431).first, 201);
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 3);
}

TEST_F(DiarioTest, SupportClosesAnOpenEntryOnlyWhenTheDeviceIssuedNothing) {
  // A one-hour recovery interval keeps the background from settling the open entry during the
  // test.
  instalacao->EscreverIni("", "[Diario]\r\nIntervaloRecuperacao=3600\r\n");
  instalacao->Iniciar();
  CopiarVenda152(6461);
  CopiarVenda152(6462);
  const int antes = instalacao->CuponsEmitidos();
  // Runs the support tool as "diario <folder> --fechar <id>" plus any extra arguments, and returns
  // its exit status and output.
  auto fechar = [&](int64_t id, std::vector<std::string> extra) {
    std::vector<std::string> args{"diario", instalacao->Pasta().string(), "--fechar",
                                  std::to_string(id)};
    args.insert(args.end(), extra.begin(), extra.end());
    return testutil::RunCommand(testutil::tool_binary(), args, instalacao->Pasta());
  };

  // The device answers neither the sale nor its session: the entry stays open.
  instalacao->FalhasDoEmulador(
      {{"ErroDesconhecido", "-1"}, {"Comandos", "EnviarDadosVenda ConsultarNumeroSessao"}});
  EXPECT_EQ(Emitir(6461).first, 201);
  const int64_t aberta = EntradasDaVenda(6461).at(0).Id;
  // Without --motivo the tool exits with 2. With a reason but no conclusive device answer it exits
  // with 1, and the entry stays open.
  EXPECT_EQ(fechar(aberta, {}).status, 2);  // no reason given
  testutil::CommandResult r = fechar(aberta, {"--motivo", "SAT trocado"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("conclusiva"), std::string::npos) << r.output;
  EXPECT_EQ(EntradasDaVenda(6461).at(0).Estado, EstadoEmissao::Aberta);

  // Once the device says it has no such session, support closes it and the sale goes.
  instalacao->FalhasDoEmulador({});
  // With the device answering normally, closing succeeds. The entry becomes NaoEmitida with the
  // reason in Observacao, and the sale then issues just one coupon.
  r = fechar(aberta, {"--motivo", "SAT trocado"});
  EXPECT_EQ(r.status, 0) << r.output;
  const journal::TEmissao fechada = EntradasDaVenda(6461).at(0);
  EXPECT_EQ(fechada.Estado, EstadoEmissao::NaoEmitida);
  EXPECT_NE(fechada.Observacao.find("SAT trocado"), std::string::npos);
  EXPECT_EQ(Emitir(6461).first, 201);
  EXPECT_EQ(LerVenda(6461).SAT_STATUS, "ENVIADA");
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 1);

  // A session the device issued a coupon for is refused; the service records it.
  instalacao->FalhasDoEmulador({{"RespostaPerdida", "1"}, {"Comandos", "EnviarDadosVenda"}});
  EXPECT_EQ(Emitir(6462).first, 201);
  instalacao->FalhasDoEmulador({});
  const int64_t emitida = EntradasDaVenda(6462).at(0).Id;
  r = fechar(emitida, {"--motivo", "engano"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("emitiu o cupom"), std::string::npos) << r.output;
  EXPECT_EQ(EntradasDaVenda(6462).at(0).Estado, EstadoEmissao::Emitida);  // now known
  EXPECT_EQ(Emitir(6462).first, 201);
  EXPECT_EQ(LerVenda(6462).SAT_STATUS, "ENVIADA");
  EXPECT_EQ(instalacao->CuponsEmitidos(), antes + 2);
  // A closed entry is not closed again.
  EXPECT_EQ(fechar(emitida, {"--motivo", "engano"}).status, 1);
}

TEST_F(DiarioTest, MailsStillOwedAreSentInTheBackground) {
  // Unique addresses keep these mails apart from any others on the test SMTP server.
  TARVIK_REQUIRE_SMTP();
  const testutil::SmtpServer smtp = *testutil::TestSmtp();
  const std::string loja = testutil::UniqueAddress("loja");
  const std::string cliente1 = testutil::UniqueAddress("cliente");
  const std::string cliente2 = testutil::UniqueAddress("cliente");
  // Short recovery and mail intervals let the background work finish within the waits below.
  instalacao->EscreverIni("", "[Diario]\r\nIntervaloRecuperacao=1\r\nIntervaloEmail=2\r\n");
  instalacao->Iniciar();
  CopiarVenda152(6471);
  CopiarVenda152(6472);
  testutil::DefinirOBSERV3(6471, cliente1);
  testutil::DefinirOBSERV3(6472, cliente2);

  // The company's server is down: the coupon is recorded, its mail owed.
  testutil::ContaDeEmailDaLoja(smtp, loja, "1");
  EXPECT_EQ(Emitir(6471).first, 400);
  EXPECT_EQ(LerVenda(6471).SAT_STATUS, "ENVIADA");
  testutil::CommandResult lista = testutil::RunCommand(
      testutil::tool_binary(), {"diario", instalacao->Pasta().string()}, instalacao->Pasta());
  EXPECT_NE(lista.output.find("\temail\t"), std::string::npos) << lista.output;
  // An answer lost: the background records the coupon, and owes its mail too.
  instalacao->FalhasDoEmulador({{"RespostaPerdida", "1"}, {"Comandos", "EnviarDadosVenda"}});
  EXPECT_EQ(Emitir(6472).first, 201);
  EXPECT_TRUE(EsperarAte([&] { return Registrada(6472); }, 30s));

  // The server is back: both mails go, once each, with no request.
  testutil::ContaDeEmailDaLoja(smtp, loja, smtp.PortPlain);
  EXPECT_TRUE(EsperarAte(
      [&] {
        return testutil::MailsTo(smtp, cliente1).size() == 1 &&
               testutil::MailsTo(smtp, cliente2).size() == 1;
      },
      60s))
      << instalacao->Console();
  // Once sent, each recorded entry must have DeveEmail cleared.
  for (int venda : {6471, 6472})
    EXPECT_TRUE(EsperarAte(
        [&] {
          return !journal::TDiario(instalacao->ArquivoDiario()).RegistradaDaVenda(venda)->DeveEmail;
        },
        10s));
  std::this_thread::sleep_for(3s);  // longer than IntervaloEmail: nothing is sent twice
  EXPECT_EQ(testutil::MailsTo(smtp, cliente1).size(), 1u);
  EXPECT_EQ(testutil::MailsTo(smtp, cliente2).size(), 1u);
}

TEST_F(DiarioTest, WithoutAUsableJournalNothingIsIssuedAndTheHealthReportSaysWhy) {
  // Each case points [Diario] Arquivo at an unusable path: a file filled with 'x' bytes, or a path
  // below a plain file.
  struct Caso {
    const char* nome;
    std::string preparar;  // [Diario] Arquivo
    const char* problema;
  } casos[] = {
      {"damaged", "danificado.db", "file is not a database"},
      {"unwritable", "um-arquivo/diario.db", "não pode ser aberto"},
  };
  testutil::write_file(instalacao->Pasta() / "danificado.db", std::string(8192, 'x'));
  testutil::write_file(instalacao->Pasta() / "um-arquivo", "x");
  CopiarVenda152(6441);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    instalacao->EscreverIni("", "[Diario]\r\nArquivo=" + caso.preparar + "\r\n");
    instalacao->Iniciar();
    const int antes = instalacao->CuponsEmitidos();
    auto [status, corpo] = Emitir(6441);
    // Issuing is refused with 400, and the body names both the problem and the rule that nothing
    // is issued without the journal. The count and the row stay unchanged.
    EXPECT_EQ(status, 400);
    EXPECT_NE(corpo.find(caso.problema), std::string::npos) << corpo;
    EXPECT_NE(corpo.find("Nenhum cupom é emitido sem o diário"), std::string::npos) << corpo;
    EXPECT_EQ(instalacao->CuponsEmitidos(), antes);
    EXPECT_EQ(LerVenda(6441).SAT_STATUS, "");

    // The health report answers 503 with the journal marked failed and its error, while the
    // database stays Ok. This places the failure on the journal.
    httplib::Result saude = instalacao->Get("/Sat/Saude");
    ASSERT_TRUE(saude);
    EXPECT_EQ(saude->status, 503);
    const nlohmann::json relatorio = nlohmann::json::parse(saude->body);
    EXPECT_EQ(relatorio["Status"], "Falha");
    EXPECT_EQ(relatorio["Diario"]["Ok"], false);
    EXPECT_NE(relatorio["Diario"]["Erro"].get<std::string>().find(caso.problema),
              std::string::npos);
    EXPECT_EQ(relatorio["BancoDeDados"]["Ok"], true);
  }
}

TEST_F(DiarioTest, TheHealthReportAndTheSupportTool) {
  instalacao->Iniciar();
  instalacao->FalhasDoEmulador({{"RespostaPerdida", "1"}, {"Comandos", "EnviarDadosVenda"}});
  CopiarVenda152(6451);
  EXPECT_EQ(Emitir(6451).first, 201);

  httplib::Result saude = instalacao->Get("/Sat/Saude");
  ASSERT_TRUE(saude);
  const nlohmann::json relatorio = nlohmann::json::parse(saude->body);
  // A single pending open entry makes the report 503, even with the database and the library Ok.
  EXPECT_EQ(saude->status, 503) << saude->body;  // a coupon not recorded yet
  EXPECT_EQ(relatorio["Diario"]["Ok"], false);
  ASSERT_EQ(relatorio["Diario"]["Pendentes"].size(), 1u) << saude->body;
  EXPECT_EQ(relatorio["Diario"]["Pendentes"][0]["Codmov"], 6451);
  EXPECT_EQ(relatorio["Diario"]["Pendentes"][0]["Estado"], "aberta");
  EXPECT_EQ(relatorio["BancoDeDados"]["Ok"], true);
  EXPECT_EQ(relatorio["BibliotecaSAT"]["Ok"], true) << saude->body;
  EXPECT_TRUE(
      relatorio["BibliotecaSAT"]["Arquivo"].get<std::string>().ends_with("libsat-emulador.so"));
  // Only the length of VigenciaInicio is checked.
  EXPECT_EQ(relatorio["TabelaIBPT"]["VigenciaInicio"].get<std::string>().size(), 10u);
  EXPECT_TRUE(relatorio["Impressora"].contains("Ok"));

  // The support tool lists the open entry first.
  testutil::ChildProcess ferramenta(testutil::tool_binary(),
                                    {"diario", instalacao->Pasta().string()}, instalacao->Pasta());
  // The tool must exit with 0 within 30 s. The first field of its second line must be non-empty,
  // and the open entry must appear as tab-separated fields.
  ASSERT_EQ(ferramenta.Wait(30s), 0);
  const std::string saida = ferramenta.ReadOutput(0ms);
  const size_t linha = saida.find('\n');
  ASSERT_NE(linha, std::string::npos);
  EXPECT_EQ(saida.substr(linha + 1, saida.find('\t', linha + 1) - linha - 1).empty(), false);
  EXPECT_NE(saida.find("\taberta\t6451\t1\t"), std::string::npos) << saida;

  // The background recovery settles it; the report is then healthy on that count.
  instalacao->Parar();
  instalacao->Iniciar();
  EXPECT_TRUE(EsperarAte([&] { return Registrada(6451); }, 30s));
  saude = instalacao->Get("/Sat/Saude");
  ASSERT_TRUE(saude);
  const nlohmann::json depois = nlohmann::json::parse(saude->body);
  EXPECT_EQ(depois["Diario"]["Ok"], true) << saude->body;
  EXPECT_EQ(depois["Diario"]["UltimaRecuperacao"]["Registradas"], 1);
}

}  // namespace
}  // namespace tarvik
