// POST /Sat with [Sat] Modelo=65 on the real service binary, installed in a folder of its
// own, against the Firebird server and the NFC-e stand-in authority over mutual TLS: the
// sale issued as an NFC-e, exactly once, offline when the authority does not answer.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cfe/validador_schema.h"
#include "journal/diario.h"
#include "receipt/extrato_formats.h"
#include "testutil/autorizador_nfce.h"
#include "testutil/esperar.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/receipt_probe.h"
#include "testutil/smtp.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using journal::EstadoEmissao;
using journal::TransmissaoNfce;
using namespace std::chrono_literals;
using testutil::AutorizadorNfce;
using testutil::CopiarVenda152;
using testutil::LerVenda;

// Used both as the sale's company code in each request body and as the INI's Empresa value, so
// every sale sent to this installation is issued for this company.
constexpr int kEmpresa = 65;

class NfceTest : public ::testing::Test {
 protected:
  // Each test starts with the authority answering, the company created for this code and the
  // certificate in the installation folder, but the service not yet started; every test calls
  // Iniciar itself, after any INI change it needs.
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    autorizador = std::make_unique<AutorizadorNfce>(9561);
    ASSERT_TRUE(autorizador->ativo());
    testutil::CriarEmpresaNfce(kEmpresa);
    instalacao = std::make_unique<testutil::Instalacao>();
    // The copied file name must match the one given to SecaoNfce in EscreverIni, or the service
    // would find no certificate.
    fs::copy_file(testutil::pki_nfce() / "a1.pfx", instalacao->Pasta() / "certificado a1.pfx");
    EscreverIni();
  }

  // The one INI change from a SAT installation is [Sat] Modelo=65 with its [NFCe].
  void EscreverIni(const std::string& sat = "", const std::string& secoes = "") {
    // Reads tempo_limite at the time of the call, so a test that changes tempo_limite or
    // intervalo_recuperacao must call EscreverIni again before Iniciar.
    const std::string nfce =
        testutil::SecaoNfce(*autorizador, "certificado a1.pfx", 1, tempo_limite);
    // Caller text in `sat` goes before Modelo in the same [Sat] section, and `secoes` is appended
    // after [Diario], so extra sections such as [Suporte] follow it.
    instalacao->EscreverIni(sat + "Modelo=65\r\nEmpresa=" + std::to_string(kEmpresa) + "\r\n",
                            nfce + "[Diario]\r\nIntervaloRecuperacao=" +
                                std::to_string(intervalo_recuperacao) + "\r\n" + secoes);
  }

  // Sends the sale as the ERP would and returns the HTTP status and body unchanged.
  std::pair<int, std::string> Emitir(int codmov) {
    httplib::Result r = instalacao->Post(
        "/Sat", R"({"codmov": )" + std::to_string(codmov) + R"(, "empresa": "65"})");
    // Status 0 marks a request that got no HTTP response at all, with the client error as the
    // body, so assertions on 201 fail with a readable reason.
    if (!r) return {0, "sem resposta: " + httplib::to_string(r.error())};
    return {r->status, r->body};
  }

  nlohmann::json Saude() {
    httplib::Result r = instalacao->Get("/Sat/Saude");
    // With no response the result is an empty JSON value; indexing it yields nulls, so the count
    // checks fail instead of the parse throwing.
    return r ? nlohmann::json::parse(r->body) : nlohmann::json();
  }

  // The stand-in's faults, only for `servicos` (blank: every service).
  void Falhas(const std::map<std::string, std::string>& falhas, const std::string& servicos = "") {
    // Every known fault key is written on each call: keys absent from `falhas` are set blank, so
    // Falhas({}) clears all earlier faults.
    for (const char* chave :
         {"AtrasoMs", "AtrasoRespostaMs", "ForaDoAr", "DescartarResposta", "RejeitarComCStat"})
      autorizador->Set("Falhas", chave, falhas.contains(chave) ? falhas.at(chave) : "");
    autorizador->Set("Falhas", "Servicos", servicos);
  }

  // The notes the stand-in holds (authorized, denied...): one file each.
  int NotasNaAutoridade() {
    int n = 0;
    // A missing notes folder means the authority holds nothing yet, giving 0.
    if (fs::exists(autorizador->estado() / "notas"))
      for (const auto& f : fs::directory_iterator(autorizador->estado() / "notas"))
        n += f.path().extension() == ".txt";
    return n;
  }

  // Filters the journal listing down to the entries of one sale, so tests can check there is
  // exactly one emission per codmov.
  std::vector<journal::TEmissao> Entradas(int codmov) {
    std::vector<journal::TEmissao> lista;
    for (const journal::TEmissao& e : journal::TDiario(instalacao->ArquivoDiario()).Listar(1000))
      if (e.Codmov == codmov) lista.push_back(e);
    return lista;
  }

  // The saved NFC-e for a key: the same file first holds the offline note and is later replaced by
  // the authorized document.
  fs::path Arquivo(const std::string& chave) {
    return instalacao->PastaVendas() / (chave + "-nfce.xml");
  }

  int tempo_limite = 5;
  // Kept short so offline notes are transmitted within the tests' waits; one test raises it to
  // keep the background quiet.
  int intervalo_recuperacao = 1;  // seconds between background rounds
  std::unique_ptr<AutorizadorNfce> autorizador;
  std::unique_ptr<testutil::Instalacao> instalacao;
};

// Checks the key as the tests need it: 44 characters, model "65" at offsets 20-21, and the
// emission type at offset 34, '1' for a note authorized online and '9' for one issued offline in
// these tests.
bool chave_nfce(const std::string& chave, char tpEmis) {
  return chave.size() == 44 && chave.substr(20, 2) == "65" && chave[34] == tpEmis;
}

TEST_F(NfceTest, ASaleIsAuthorizedRecordedSavedPrintedAndNeverSentTwice) {
  TARVIK_REQUIRE_CUPS();
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procNFe_v4.00.xsd");
  const std::string impressora = std::getenv("TARVIK_CUPS_PRINTER");
  EscreverIni("Impressao=S\r\nImpressora=" + impressora + "\r\n");
  instalacao->Iniciar();
  CopiarVenda152(8601);

  auto [status, corpo] = Emitir(8601);
  ASSERT_EQ(status, 201) << corpo << instalacao->Console();
  // Codemp echoes the "65" sent in the request body.
  EXPECT_EQ(corpo, R"({"Status":"201","Codmov":"8601","Codemp":"65"})");
  const testutil::LinhaVenda linha = LerVenda(8601);
  EXPECT_EQ(linha.SAT_STATUS, "ENVIADA");
  ASSERT_TRUE(chave_nfce(linha.SAT_CHAVE, '1')) << linha.SAT_CHAVE;
  EXPECT_EQ(linha.SAT_NRO, 1);
  EXPECT_EQ(linha.SERIE, "1");
  EXPECT_EQ(linha.SAT_CAMINHO, testutil::CaminhoVendasDesteComputador());

  // The authorized document: the note as sent with its protocol, schema-valid.
  const std::string salvo = testutil::read_file(Arquivo(linha.SAT_CHAVE));
  // Reading cStat only from <protNFe onward takes the protocol's status, not any cStat earlier in
  // the file.
  EXPECT_EQ(testutil::CampoXml(salvo.substr(salvo.find("<protNFe")), "cStat"), "100");
  EXPECT_EQ(testutil::CampoXml(salvo, "chNFe"), linha.SAT_CHAVE);
  const cfe::ResultadoValidacao valido = cfe::ValidarSchema(
      salvo, (testutil::data_dir() / "nfe/xsd/derived/procNFe_v4.00.xsd").string());
  EXPECT_TRUE(valido.valido) << testing::PrintToString(valido.mensagens);
  const std::vector<journal::TEmissao> entradas = Entradas(8601);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Modelo, 65);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Registrada);
  EXPECT_EQ(entradas[0].Chave, linha.SAT_CHAVE);

  // The DANFE printed: its QR code reads back as the note's.
  const std::set<std::string> simbolos =
      testutil::WaitForPrintedTitle("NFCe-" + receipt::FormatarChave(linha.SAT_CHAVE, '_'));
  EXPECT_TRUE(std::any_of(simbolos.begin(), simbolos.end(), [&](const std::string& s) {
    // The QR code must carry this note's key in its p parameter.
    return s.starts_with("QR-Code:https://") && s.find("p=" + linha.SAT_CHAVE + "|2|2|") != s.npos;
  })) << testing::PrintToString(simbolos);

  // Asked again: recorded, nothing sent.
  EscreverIni();
  EXPECT_EQ(Emitir(8601).first, 201);
  // Still one note at the authority: the repeated request reuses the recorded emission instead of
  // transmitting again.
  EXPECT_EQ(NotasNaAutoridade(), 1);
  EXPECT_EQ(LerVenda(8601).SAT_CHAVE, linha.SAT_CHAVE);
}

TEST_F(NfceTest, TheCustomersMailCarriesTheDanfeAndTheAuthorizedDocument) {
  TARVIK_REQUIRE_SMTP();
  const testutil::SmtpServer smtp = *testutil::TestSmtp();
  testutil::ContaDeEmailDaLoja(smtp, testutil::UniqueAddress("loja"), smtp.PortPlain, kEmpresa);
  instalacao->Iniciar();
  const std::string cliente = testutil::UniqueAddress("cliente");
  CopiarVenda152(8605);
  testutil::DefinirOBSERV3(8605, cliente);
  ASSERT_EQ(Emitir(8605).first, 201);
  const std::vector<testutil::ReceivedMail> mails = testutil::MailsTo(smtp, cliente);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Decoded["subject"], "NFC-e - PEDIDO N° 8605");
  ASSERT_EQ(mails[0].Decoded["attachments"].size(), 2u);
  const std::string chave = LerVenda(8605).SAT_CHAVE;
  EXPECT_TRUE(mails[0].Attachment(0).starts_with("%PDF"));
  EXPECT_EQ(mails[0].Attachment(1), testutil::read_file(Arquivo(chave)));
  // Once the mail has gone, the recorded emission no longer asks for one, so it is not sent a
  // second time.
  EXPECT_FALSE(journal::TDiario(instalacao->ArquivoDiario()).RegistradaDaVenda(8605)->DeveEmail);
}

TEST_F(NfceTest, ARejectionLeavesTheRowAloneReportsAndFreesItsNumber) {
  TARVIK_REQUIRE_SMTP();
  const testutil::SmtpServer smtp = *testutil::TestSmtp();
  const std::string suporte = testutil::UniqueAddress("suporte");
  EscreverIni("", "[Suporte]\r\nHost=" + smtp.Host + "\r\nPort=" + smtp.PortPlain +
                      "\r\nUser_name=sat@example.com\r\nPassword=" + smtp.Password +
                      "\r\nDestinatario=" + suporte + "\r\n");
  instalacao->Iniciar();
  CopiarVenda152(8611);
  CopiarVenda152(8612);

  // The fault applies only to the authorization service, so other calls to the authority still
  // work.
  Falhas({{"RejeitarComCStat", "225"}}, "NFeAutorizacao4");
  auto [status, corpo] = Emitir(8611);
  // A rejection is still answered 201; the failure shows in the row, the journal and the support
  // mail.
  EXPECT_EQ(status, 201) << corpo;
  // The row stays blank, so the sale can be sent again.
  EXPECT_EQ(LerVenda(8611).SAT_STATUS, "");
  std::vector<journal::TEmissao> entradas = Entradas(8611);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::NaoEmitida);
  const std::vector<testutil::ReceivedMail> mails = testutil::MailsTo(smtp, suporte);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Decoded["subject"], "Erro NFC-e (kVeta) - Empresa: LOJA TESTE");
  EXPECT_NE(mails[0].Decoded["html"].get<std::string>().find("cStat 225"), std::string::npos);

  // The authority kept nothing under the number: the next note takes it.
  Falhas({});
  std::tie(status, corpo) = Emitir(8612);
  ASSERT_EQ(status, 201) << corpo;
  // Sessao holds the number the rejected attempt used; the next sale gets that same number, e.g. 1
  // if the rejected try was 1.
  EXPECT_EQ(LerVenda(8612).SAT_NRO, entradas[0].Sessao);
  std::tie(status, corpo) = Emitir(8611);
  ASSERT_EQ(status, 201) << corpo;
  // The rejected sale, retried, takes the following number, 2 in that example.
  EXPECT_EQ(LerVenda(8611).SAT_NRO, entradas[0].Sessao + 1);
}

TEST_F(NfceTest, TheAuthorityDownIssuesOfflineThenTransmitsWhenItIsBack) {
  instalacao->Iniciar();
  struct Caso {
    const char* fora_do_ar;
    int codmov;
  };
  // Both ways of being down ("recusar" and "108") must lead to the same offline issue.
  for (const Caso& caso : {Caso{"recusar", 8621}, Caso{"108", 8622}}) {
    SCOPED_TRACE(caso.fora_do_ar);
    CopiarVenda152(caso.codmov);
    Falhas({{"ForaDoAr", caso.fora_do_ar}});
    if (std::string(caso.fora_do_ar) == "recusar") std::this_thread::sleep_for(1s);
    const auto inicio = std::chrono::steady_clock::now();
    auto [status, corpo] = Emitir(caso.codmov);
    ASSERT_EQ(status, 201) << corpo << instalacao->Console();
    // The cashier waits no longer than the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(tempo_limite + 3));
    const testutil::LinhaVenda linha = LerVenda(caso.codmov);
    EXPECT_EQ(linha.SAT_STATUS, "ENVIADA");
    ASSERT_TRUE(chave_nfce(linha.SAT_CHAVE, '9')) << linha.SAT_CHAVE;
    const std::string offline = testutil::read_file(Arquivo(linha.SAT_CHAVE));
    // The offline file has no protocol, is marked tpEmis 9 and carries a justification.
    EXPECT_EQ(offline.find("<protNFe"), std::string::npos);
    EXPECT_EQ(testutil::CampoXml(offline, "tpEmis"), "9");
    EXPECT_FALSE(testutil::CampoXml(offline, "xJust").empty());
    nlohmann::json saude = Saude();
    EXPECT_EQ(saude["NFCe"]["Contingencia"]["Pendentes"], 1) << saude.dump();

    // Back: the background transmits it, and the file becomes the authorized document.
    Falhas({});
    ASSERT_TRUE(testutil::EsperarAte(
        [&] {
          for (const journal::TEmissao& e : Entradas(caso.codmov))
            if (e.Transmissao == TransmissaoNfce::Autorizada) return true;
          return false;
        },
        60s))
        << instalacao->Console();
    const std::string autorizado = testutil::read_file(Arquivo(linha.SAT_CHAVE));
    EXPECT_NE(autorizado.find("<protNFe"), std::string::npos);
    // The protocol in the replaced file must carry cStat 100, the same status the online case
    // checks.
    EXPECT_EQ(testutil::CampoXml(autorizado.substr(autorizado.find("<protNFe")), "cStat"), "100");
    saude = Saude();
    EXPECT_EQ(saude["NFCe"]["Contingencia"]["Pendentes"], 0) << saude.dump();
  }
}

TEST_F(NfceTest, AnOfflineNoteRejectedLaterIsReportedAndShown) {
  instalacao->Iniciar();
  CopiarVenda152(8631);
  Falhas({{"ForaDoAr", "108"}});
  ASSERT_EQ(Emitir(8631).first, 201);
  const std::string chave = LerVenda(8631).SAT_CHAVE;
  ASSERT_TRUE(chave_nfce(chave, '9')) << chave;
  // The rejection applies only to the authorization service, so the background's transmission of
  // the offline note is rejected while other calls still work.
  Falhas({{"RejeitarComCStat", "225"}}, "NFeAutorizacao4");
  ASSERT_TRUE(testutil::EsperarAte(
      [&] {
        for (const journal::TEmissao& e : Entradas(8631))
          if (e.Transmissao == TransmissaoNfce::Rejeitada) return true;
        return false;
      },
      60s))
      << instalacao->Console();
  Falhas({});
  httplib::Result r = instalacao->Get("/Sat/Saude");
  ASSERT_TRUE(r);
  // While a rejected offline note exists, the health check answers 503 and lists it.
  EXPECT_EQ(r->status, 503);
  const nlohmann::json saude = nlohmann::json::parse(r->body);
  ASSERT_EQ(saude["NFCe"]["Rejeitadas"].size(), 1u) << r->body;
  EXPECT_EQ(saude["NFCe"]["Rejeitadas"][0]["Chave"], chave);
  const testutil::CommandResult diario = testutil::RunCommand(
      testutil::tool_binary(), {"diario", instalacao->Pasta().string()}, instalacao->Pasta());
  // The journal tool run on the installation folder must also show the rejection.
  EXPECT_NE(diario.output.find("rejeitada"), std::string::npos) << diario.output;
  // The sale stays recorded with the offline note: support decides.
  EXPECT_EQ(LerVenda(8631).SAT_CHAVE, chave);
}

TEST_F(NfceTest, ALostAnswerIsSettledByTheKeyWithOneNote) {
  instalacao->Iniciar();
  CopiarVenda152(8641);
  Falhas({{"DescartarResposta", "1"}}, "NFeAutorizacao4");
  auto [status, corpo] = Emitir(8641);
  ASSERT_EQ(status, 201) << corpo << instalacao->Console();
  const testutil::LinhaVenda linha = LerVenda(8641);
  EXPECT_TRUE(chave_nfce(linha.SAT_CHAVE, '1')) << linha.SAT_CHAVE;
  // The answer was thrown away after the note was taken, yet the authority holds one note and the
  // journal one entry: the service settled the sale by its key instead of sending a second note.
  EXPECT_EQ(NotasNaAutoridade(), 1);
  EXPECT_EQ(Entradas(8641).size(), 1u);
  EXPECT_NE(testutil::read_file(Arquivo(linha.SAT_CHAVE)).find("<protNFe"), std::string::npos);
}

TEST_F(NfceTest, KilledBetweenAuthorizationAndRecordingItIsRecordedAfterRestart) {
  // Raised to 30 so the 20-second delayed answer stays within the time limit; EscreverIni must run
  // again for the new value to reach the INI.
  tempo_limite = 30;
  EscreverIni();
  instalacao->Iniciar();
  CopiarVenda152(8651);
  Falhas({{"AtrasoRespostaMs", "20000"}}, "NFeAutorizacao4");
  std::future<std::pair<int, std::string>> pedido =
      std::async(std::launch::async, [&] { return Emitir(8651); });
  // Once the authority holds the note its answer is still 20 seconds away, so killing the service
  // here leaves an authorized note that the service never recorded.
  ASSERT_TRUE(testutil::EsperarAte([&] { return NotasNaAutoridade() == 1; }, 30s));
  instalacao->Matar();
  // Waits for the request thread, which ends once the killed service stops answering.
  pedido.wait();
  Falhas({});
  // Nothing was written to the row before the kill.
  EXPECT_EQ(LerVenda(8651).SAT_STATUS, "");
  // After the restart the service records the authorized note on its own, with no new request and
  // no second note at the authority.
  instalacao->Iniciar();
  ASSERT_TRUE(testutil::EsperarAte([&] { return LerVenda(8651).SAT_STATUS == "ENVIADA"; }, 60s))
      << instalacao->Console();
  const std::string chave = LerVenda(8651).SAT_CHAVE;
  EXPECT_TRUE(chave_nfce(chave, '1')) << chave;
  EXPECT_EQ(NotasNaAutoridade(), 1);
  EXPECT_NE(testutil::read_file(Arquivo(chave)).find("<protNFe"), std::string::npos);
}

TEST_F(NfceTest, CancellationWithinTheLimitOnceAndRefusedPastIt) {
  instalacao->Iniciar();
  auto cancelar = [&](int codmov, const std::string& justificativa) {
    httplib::Result r = instalacao->Post(
        "/Sat/Cancelamento", R"({"codmov": )" + std::to_string(codmov) +
                                 R"(, "empresa": "65", "justificativa": ")" + justificativa +
                                 "\"}");
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string("sem resposta"));
  };
  const std::string motivo = "Cliente desistiu da compra no caixa";
  CopiarVenda152(8661);
  CopiarVenda152(8662);
  CopiarVenda152(8663);
  ASSERT_EQ(Emitir(8661).first, 201);
  ASSERT_EQ(Emitir(8662).first, 201);
  const std::string chave = LerVenda(8661).SAT_CHAVE;

  // A justification out of bounds sends nothing: 14 characters (accents count once), 256.
  for (const std::string& curta : {std::string("Desistência 12"), std::string(256, 'x')}) {
    auto [status, corpo] = cancelar(8661, curta);
    EXPECT_EQ(status, 400);
    EXPECT_NE(corpo.find("de 15 a 255 caracteres"), std::string::npos) << corpo;
  }
  EXPECT_EQ(LerVenda(8661).SAT_STATUS, "ENVIADA");

  // Accepted: the text is longer than the 15-character minimum and ends with motivo, which the
  // event must carry.
  auto [status, corpo] = cancelar(8661, "Cancelamento à pedido: " + motivo);
  ASSERT_EQ(status, 201) << corpo << instalacao->Console();
  EXPECT_EQ(corpo, R"({"Status":"Cancelado","Codmov":"8661","Codemp":"65"})");
  EXPECT_EQ(LerVenda(8661).SAT_STATUS, "CANCELADA");
  const std::string evento =
      testutil::read_file(instalacao->PastaVendas() / (chave + "-cancelamento-nfce.xml"));
  EXPECT_NE(evento.find("<procEventoNFe"), std::string::npos);
  // cStat is read from <retEvento onward, so the event's result is checked and not an earlier
  // status.
  EXPECT_EQ(testutil::CampoXml(evento.substr(evento.find("<retEvento")), "cStat"), "135");
  EXPECT_NE(evento.find(motivo), std::string::npos);

  // Twice: refused before the authority is asked.
  std::tie(status, corpo) = cancelar(8661, motivo);
  EXPECT_EQ(status, 400);
  EXPECT_NE(corpo.find("já está cancelada"), std::string::npos) << corpo;

  // Past the authority's 30 minutes: its refusal, the note standing.
  autorizador->Set("Prazos", "DeslocamentoRelogio", "1860");
  std::tie(status, corpo) = cancelar(8662, motivo);
  autorizador->Set("Prazos", "DeslocamentoRelogio", "0");
  EXPECT_EQ(status, 400);
  EXPECT_NE(corpo.find("cStat 501"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("A NFC-e continua válida."), std::string::npos) << corpo;
  EXPECT_EQ(LerVenda(8662).SAT_STATUS, "ENVIADA");

  // Issued offline and not yet authorized: not cancelled until it is.
  // The background would transmit it meanwhile.
  intervalo_recuperacao = 3600;
  // The INI is rewritten and the service started again so the new interval takes effect.
  EscreverIni();
  instalacao->Iniciar();
  Falhas({{"ForaDoAr", "108"}});
  ASSERT_EQ(Emitir(8663).first, 201);
  Falhas({});
  // The authority is back, yet the cancellation is refused because the note has not yet been
  // transmitted and authorized.
  std::tie(status, corpo) = cancelar(8663, motivo);
  EXPECT_EQ(status, 400);
  EXPECT_NE(corpo.find("ainda não foi autorizada"), std::string::npos) << corpo;
}

TEST_F(NfceTest, TwentySalesAtOnceTakeTwentyNumbersWithoutGaps) {
  instalacao->Iniciar();
  constexpr int kVendas = 20;
  testutil::CopiarVendas152(8700, kVendas);
  std::vector<std::future<std::pair<int, std::string>>> pedidos;
  for (int i = 0; i < kVendas; ++i)
    pedidos.push_back(std::async(std::launch::async, [&, i] { return Emitir(8700 + i); }));
  for (auto& p : pedidos) {
    auto [status, corpo] = p.get();
    EXPECT_EQ(status, 201) << corpo;
  }
  std::set<int> numeros;
  for (int i = 0; i < kVendas; ++i) {
    const testutil::LinhaVenda linha = LerVenda(8700 + i);
    EXPECT_TRUE(chave_nfce(linha.SAT_CHAVE, '1')) << linha.SAT_CHAVE;
    numeros.insert(linha.SAT_NRO);
  }
  ASSERT_EQ(numeros.size(), static_cast<size_t>(kVendas));
  // 20 distinct numbers whose highest minus lowest is 19 must be consecutive, e.g. 1 to 20, so
  // none was skipped.
  EXPECT_EQ(*numeros.rbegin() - *numeros.begin(), kVendas - 1);
  EXPECT_EQ(NotasNaAutoridade(), kVendas);
}

}  // namespace
}  // namespace tarvik
