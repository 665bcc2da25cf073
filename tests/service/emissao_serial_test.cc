// POST /Sat and POST /Sat/Impressao on the real service binary, installed in a folder
// of its own, against the Firebird server, the SAT emulator loaded through the real
// binding and the CUPS test printer.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <regex>
#include <set>
#include <vector>

#include "base/base64.h"
#include "base/code_page.h"
#include "base/date_time.h"
#include "base/text.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "receipt/extrato_formats.h"
#include "testutil/erp_database.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/receipt_probe.h"
#include "testutil/smtp.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

using testutil::ContaDeEmailDaLoja;
using testutil::CopiarVenda152;
using testutil::CuponsRespondidos;
using testutil::DefinirOBSERV3;
using testutil::Instalacao;
using testutil::LerVenda;

constexpr char kJson[] = "application/json";

class EmissaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    instalacao = std::make_unique<Instalacao>();
  }
  void Iniciar() { instalacao->Iniciar(); }

  // POST /Sat for `codmov`; the status and body.
  std::pair<int, std::string> Emitir(const std::string& corpo) {
    httplib::Result result = instalacao->Post("/Sat", corpo);
    if (!result) return {0, "sem resposta"};
    return {result->status, result->body};
  }

  std::unique_ptr<Instalacao> instalacao;
};

TEST_F(EmissaoTest, AnAcceptedSaleIsRecordedSavedAndCommitted) {
  CopiarVenda152(6001);
  Iniciar();
  const base::TDateTime antes = base::Now();
  auto [status, corpo] = Emitir(R"({"codmov": 6001, "empresa": "1"})");
  ASSERT_EQ(status, 201) << corpo << instalacao->Console();
  EXPECT_EQ(corpo, R"({"Status":"201","Codmov":"6001","Codemp":"1"})");

  const testutil::LinhaVenda linha = LerVenda(6001);
  EXPECT_EQ(linha.SERIE, "0");
  EXPECT_EQ(linha.SAT_STATUS, "ENVIADA");
  EXPECT_EQ(linha.SAT_NRO, instalacao->CuponsEmitidos());
  EXPECT_EQ(linha.SAT_CAMINHO, testutil::CaminhoVendasDesteComputador());
  EXPECT_TRUE(std::regex_match(linha.SAT_CHAVE, std::regex("\\d{44}"))) << linha.SAT_CHAVE;
  EXPECT_EQ(linha.NF_DATA, base::DateOf(antes));
  EXPECT_EQ(linha.NF_DATA_SAIDA, base::DateOf(antes));
  // The time of day the row was written (seconds), within the request.
  const double segundos = std::fmod(linha.NF_HORA, 1.0) * 86400;
  EXPECT_NEAR(segundos, std::fmod(antes, 1.0) * 86400, 120) << linha.NF_HORA;

  // The coupon file is exactly what the device returned, where the service keeps it
  // and where the recorded share points.
  const std::filesystem::path arquivo =
      instalacao->PastaVendas() / ("AD" + linha.SAT_CHAVE + ".xml");
  ASSERT_TRUE(std::filesystem::exists(arquivo));
  // The service saves it behind the XML declaration that device coupons lack.
  const std::string salvo = testutil::read_file(arquivo);
  constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  ASSERT_TRUE(salvo.starts_with(kDeclaracao)) << salvo.substr(0, 80);
  EXPECT_TRUE(CuponsRespondidos(*instalacao).contains(salvo.substr(kDeclaracao.size())));
  EXPECT_EQ(testutil::read_file(instalacao->Pasta() / "mRecebido-temp.xml"),
            base::Utf8ToAnsi(testutil::read_file(arquivo)));
}

TEST_F(EmissaoTest, RefusedSalesAndDeviceFaultsLeaveTheRowUntouched) {
  Iniciar();
  struct Caso {
    const char* nome;
    std::map<std::string, std::string> falhas;
    bool emitido;  // the device issued a coupon and its answer can be read
    int status = 201;
  } casos[] = {
      {"busy", {{"Ocupado", "1"}}, false},
      {"unknown error", {{"ErroDesconhecido", "1"}}, false},
      {"empty answer", {{"RespostaVazia", "1"}}, false},
      {"invalid answer", {{"RespostaInvalida", "1"}}, false},
      // Issued but unreadable: no refusal but an error, the answer kept for recovery.
      {"truncated coupon", {{"Base64Truncado", "1"}}, false, 400},
      {"lost answer", {{"RespostaPerdida", "1"}}, false},
      // The answer carries the next session's number, the coupon is this sale's: the
      // device issued it and the layer, which does not check sessions here, reads it.
      {"another session", {{"OutraSessao", "1"}}, true},
  };
  int venda = 6010;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    CopiarVenda152(++venda);
    std::map<std::string, std::string> falhas = caso.falhas;
    falhas["Comandos"] = "EnviarDadosVenda";
    instalacao->FalhasDoEmulador(falhas);
    auto [status, corpo] = Emitir(R"({"codmov": )" + std::to_string(venda) + "}");
    EXPECT_EQ(status, caso.status) << corpo;
    EXPECT_EQ(LerVenda(venda).SAT_STATUS, caso.emitido ? "ENVIADA" : "");
  }
  // The device did issue the truncated and the lost coupons: the requests that came
  // next asked it for their sessions and recorded them.
  EXPECT_EQ(LerVenda(6015).SAT_STATUS, "ENVIADA");
  EXPECT_EQ(LerVenda(6016).SAT_STATUS, "ENVIADA");
  // A sale the device refuses by its rules (negative quantities).
  instalacao->FalhasDoEmulador({});
  auto [status, corpo] = Emitir(R"({"codmov": 157})");
  EXPECT_EQ(status, 201) << corpo;
  EXPECT_EQ(LerVenda(157).SAT_CHAVE, "");
}

TEST_F(EmissaoTest, ErrorsAsTheCallerSeesThem) {
  CopiarVenda152(6099);  // never issued: a recorded sale is not sent again
  Iniciar();
  struct Caso {
    const char* nome;
    std::string sat_extra;
    std::string corpo;
    std::string content_type;
    int status;
    std::string resposta;  // the whole answer, or its beginning when it ends in "..."
  } casos[] = {
      {"library missing", "Dll=/nao/existe/libsat.so\r\n", R"({"codmov": 6099})", kJson, 400,
       "\r\rErro ao GERAR SAT! Arquivo não encontrado: /nao/existe/libsat.so"},
      {"company code not a number", "", R"({"codmov": 6099, "empresa": "x1"})", kJson, 400,
       "\r\rErro ao GERAR SAT! 'x1' não é um valor inteiro válido"},
      {"model not a number", "Modelo=um\r\n", R"({"codmov": 6099})", kJson, 400,
       "\r\rErro ao GERAR SAT! 'um' não é um valor inteiro válido"},
      {"codmov with decimals", "", R"({"codmov": 15.5})", kJson, 400, "Valor inválido..."},
      {"codmov above 2^31", "", R"({"codmov": 2147483648})", kJson, 400, "Valor inválido..."},
      {"codmov an object", "", R"({"codmov": {"a": 1}})", kJson, 400, "Valor inválido..."},
      {"not JSON, without a JSON type", "", "codmov=152", "text/plain", 400,
       "Corpo da requisição não é um JSON válido"},
      {"no body at all", "", "", "text/plain", 400, "Corpo da requisição não é um JSON válido"},
      {"not JSON, declared as JSON", "", "{codmov", kJson, 400, "Invalid JSON"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    instalacao->EscreverIni(caso.sat_extra);
    httplib::Result result = instalacao->Post("/Sat", caso.corpo, caso.content_type);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, caso.status);
    if (caso.resposta.ends_with("..."))
      EXPECT_EQ(result->body.rfind(caso.resposta.substr(0, caso.resposta.size() - 3), 0), 0u)
          << result->body;
    else
      EXPECT_EQ(result->body, caso.resposta);
  }
  // Errors that end a workflow reach the console (standard error) with their route.
  EXPECT_NE(instalacao->Console().find("POST /Sat:   Erro ao GERAR SAT! 'x1'"), std::string::npos)
      << instalacao->Console();
  // Defaults and conversions of the body; a sale code without a row issues nothing.
  instalacao->EscreverIni();
  const int emitidos = instalacao->CuponsEmitidos();
  EXPECT_EQ(Emitir("{}"),
            std::make_pair(201, std::string(R"({"Status":"201","Codmov":"0","Codemp":"1"})")));
  EXPECT_EQ(Emitir(R"({"codmov": "999999", "empresa": 2})"),
            std::make_pair(201, std::string(R"({"Status":"201","Codmov":"999999","Codemp":"2"})")));
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos);
}

// The body is read before the database is opened: with the database down, a body that
// cannot be read still gets its reason, and only a good one hears of the database.
TEST_F(EmissaoTest, TheBodyIsReadBeforeTheDatabaseIsOpened) {
  instalacao->EscreverIni();
  std::string ini = testutil::read_file(instalacao->Pasta() / "DudezeRuduz.ini");
  ini = base::ReplaceAll(ini, testutil::TestFirebird()->Database,
                         testutil::TestFirebird()->Database + ".nao-existe");
  testutil::write_file(instalacao->Pasta() / "DudezeRuduz.ini", ini);
  Iniciar();
  struct Caso {
    const char* corpo;
    const char* tipo;
    int status;
    const char* resposta;
  } casos[] = {
      {R"({"codmov": 152})", kJson, 500, "Erro ao conectar com o banco"},
      {"codmov=152", "text/plain", 400, "Corpo da requisição não é um JSON válido"},
      {"", "text/plain", 400, "Corpo da requisição não é um JSON válido"},
      {"[152]", kJson, 400, "Corpo da requisição não é um objeto JSON"},
      {R"({"codmov": 15.5})", kJson, 400,
       R"(Valor inválido para "codmov": 15.5 não é um número inteiro)"},
  };
  for (const char* rota : {"/Sat", "/Sat/Impressao"}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(rota) + " " + caso.corpo);
      httplib::Result result = instalacao->Post(rota, caso.corpo, caso.tipo);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, caso.status);
      EXPECT_EQ(result->body, caso.resposta);
    }
  }
}

TEST_F(EmissaoTest, PrintAfterIssueAndThePrintEndpoint) {
  TARVIK_REQUIRE_CUPS();
  CopiarVenda152(6003);
  CopiarVenda152(6004);
  const std::string impressora = std::getenv("TARVIK_CUPS_PRINTER");
  instalacao->EscreverIni("Impressao=S\r\nImpressora=" + impressora + "\r\n");
  Iniciar();

  auto [status, corpo] = Emitir(R"({"codmov": 6003})");
  ASSERT_EQ(status, 201) << corpo;
  const std::string chave = LerVenda(6003).SAT_CHAVE;
  std::set<std::string> simbolos = testutil::WaitForPrintedSymbols(chave);
  EXPECT_TRUE(
      std::any_of(simbolos.begin(), simbolos.end(),
                  [&](const std::string& s) { return s.starts_with("QR-Code:" + chave + "|"); }))
      << "no receipt of " << chave;

  // A print that fails after the device accepted: the caller hears of the print, the
  // coupon stays recorded and committed.
  instalacao->EscreverIni("Impressao=S\r\nImpressora=ImpressoraQueNaoExiste\r\n");
  std::tie(status, corpo) = Emitir(R"({"codmov": 6004})");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(corpo,
            "\r\rSAT Gerado e Enviado! \rFalha na impressão: Impressora "
            "\"ImpressoraQueNaoExiste\" não encontrada");
  EXPECT_EQ(LerVenda(6004).SAT_STATUS, "ENVIADA");

  // The print is owed: sent again once the printer is there, the sale is printed, not
  // issued again.
  const int emitidos = instalacao->CuponsEmitidos();
  const std::string chave6004 = LerVenda(6004).SAT_CHAVE;
  instalacao->EscreverIni("Impressao=S\r\nImpressora=" + impressora + "\r\n");
  std::tie(status, corpo) = Emitir(R"({"codmov": 6004})");
  EXPECT_EQ(status, 201) << corpo;
  EXPECT_FALSE(testutil::WaitForPrintedSymbols(chave6004).empty());
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos);
  EXPECT_FALSE(
      journal::TDiario(instalacao->ArquivoDiario()).RegistradaDaVenda(6004)->DeveImpressao);
  for (const auto& pdf : std::filesystem::directory_iterator(std::getenv("TARVIK_CUPS_PDF_DIR")))
    if (pdf.path().filename().string().find(receipt::FormatarChave(chave6004, '_')) !=
        std::string::npos)
      std::filesystem::remove(pdf.path());

  // The print endpoint: the coupon issued before, printed again.
  instalacao->EscreverIni("Impressora=" + impressora + "\r\n");
  httplib::Result impresso = instalacao->Post("/Sat/Impressao", R"({"codmov": 6004})");
  ASSERT_TRUE(impresso);
  EXPECT_EQ(impresso->status, 201) << impresso->body;
  EXPECT_EQ(impresso->body, R"({"Status":"Impresso","CODIGO_MOVTO":"6004"})");
  EXPECT_FALSE(testutil::WaitForPrintedSymbols(LerVenda(6004).SAT_CHAVE).empty());

  // A sale without a coupon file: the file error.
  impresso = instalacao->Post("/Sat/Impressao", R"({"codmov": 153})");
  ASSERT_TRUE(impresso);
  EXPECT_EQ(impresso->status, 400);
  EXPECT_EQ(impresso->body.rfind("Falha na Impressão: ", 0), 0u) << impresso->body;
}

TEST_F(EmissaoTest, ConcurrentIssuesTakeTheirTurnAtTheDevice) {
  constexpr int kVendas = 20;
  for (int i = 0; i < kVendas; ++i) CopiarVenda152(6100 + i);
  Iniciar();
  const int antes = instalacao->CuponsEmitidos();
  std::vector<std::future<std::pair<int, std::string>>> emissoes;
  for (int i = 0; i < kVendas; ++i)
    emissoes.push_back(std::async(std::launch::async, [this, i] {
      return Emitir(R"({"codmov": )" + std::to_string(6100 + i) + "}");
    }));
  // The connection tests do not wait for the device.
  for (int i = 0; i < 10; ++i) {
    httplib::Result conexao = instalacao->Get("/Sat/ConexaoBD");
    ASSERT_TRUE(conexao);
    EXPECT_EQ(conexao->status, 201);
  }
  std::set<int> numeros;
  for (int i = 0; i < kVendas; ++i) {
    auto [status, corpo] = emissoes[i].get();
    EXPECT_EQ(status, 201) << corpo;
    EXPECT_EQ(corpo.find("SAT ocupado"), std::string::npos);
    const testutil::LinhaVenda linha = LerVenda(6100 + i);
    EXPECT_EQ(linha.SAT_STATUS, "ENVIADA") << 6100 + i;
    numeros.insert(linha.SAT_NRO);
  }
  EXPECT_EQ(numeros.size(), static_cast<size_t>(kVendas));
  EXPECT_EQ(instalacao->CuponsEmitidos() - antes, kVendas);
}

// The seed's company 1 mails through the test server's plain port as `login`.
TEST_F(EmissaoTest, TheCustomersMailAndTheSupportReport) {
  TARVIK_REQUIRE_SMTP();
  const testutil::SmtpServer smtp = *testutil::TestSmtp();
  const std::string loja = testutil::UniqueAddress("loja");
  const std::string suporte = testutil::UniqueAddress("suporte");
  ContaDeEmailDaLoja(smtp, loja, smtp.PortPlain);
  const std::string secao_suporte = "[Suporte]\r\nHost=" + smtp.Host +
                                    "\r\nPort=" + smtp.PortPlain +
                                    "\r\nUser_name=sat@example.com\r\nPassword=" + smtp.Password +
                                    "\r\nDestinatario=" + suporte + "\r\n";
  instalacao->EscreverIni("", secao_suporte);
  Iniciar();

  // An address in capitals: one mail, to its lower-case form, with the two files.
  const std::string cliente = testutil::UniqueAddress("cliente");
  CopiarVenda152(6201);
  DefinirOBSERV3(6201, base::UpperCase(cliente));
  EXPECT_EQ(Emitir(R"({"codmov": 6201})").first, 201);
  std::vector<testutil::ReceivedMail> mails = testutil::MailsTo(smtp, cliente);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Decoded["subject"], "Cupom Fiscal - PEDIDO N° 6201");
  EXPECT_EQ(mails[0].Decoded["attachments"].size(), 2u);
  EXPECT_EQ(testutil::MailsTo(smtp, loja).size(), 1u);  // the blind copy

  // Blanks only: no mail.
  CopiarVenda152(6202);
  DefinirOBSERV3(6202, "     ");
  EXPECT_EQ(Emitir(R"({"codmov": 6202})").first, 201);
  EXPECT_EQ(testutil::MailsTo(smtp, loja).size(), 1u);

  // A refused sale: one report to support, named after the company.
  EXPECT_EQ(Emitir(R"({"codmov": 157})").first, 201);
  mails = testutil::MailsTo(smtp, suporte);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Decoded["subject"], "Erro SAT (kVeta) - Empresa: LOJA TESTE");

  // Without [Suporte] nothing is reported, and the caller hears of nothing.
  instalacao->EscreverIni();
  EXPECT_EQ(Emitir(R"({"codmov": 157})").first, 201);
  EXPECT_EQ(testutil::MailsTo(smtp, suporte).size(), 1u);

  // An address that would add a recipient: a mail error; the coupon stays recorded.
  const std::string intruso = testutil::UniqueAddress("intruso");
  CopiarVenda152(6203);
  DefinirOBSERV3(6203, cliente + "\r\nBcc: " + intruso);
  auto [status, corpo] = Emitir(R"({"codmov": 6203})");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(corpo.rfind("\r\rErro ao GERAR SAT! SMTP Error: ", 0), 0u) << corpo;
  EXPECT_TRUE(testutil::MailsTo(smtp, intruso).empty());
  EXPECT_EQ(LerVenda(6203).SAT_STATUS, "ENVIADA");

  // The company's server down: the error after the attempts; the coupon stays recorded.
  ContaDeEmailDaLoja(smtp, loja, "1");
  CopiarVenda152(6204);
  DefinirOBSERV3(6204, cliente);
  std::tie(status, corpo) = Emitir(R"({"codmov": 6204})");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(corpo.rfind("\r\rErro ao GERAR SAT! SMTP Error: ", 0), 0u) << corpo;
  EXPECT_EQ(LerVenda(6204).SAT_STATUS, "ENVIADA");
}

// The library runs in a worker process: a hang or a crash costs one command.
TEST_F(EmissaoTest, AHungOrCrashingLibraryCostsOneCommand) {
  TARVIK_REQUIRE_SMTP();
  const testutil::SmtpServer smtp = *testutil::TestSmtp();
  const std::string suporte = testutil::UniqueAddress("suporte");
  instalacao->EscreverIni("TempoLimiteVenda=2\r\nTempoLimite=1\r\n",
                          "[Suporte]\r\nHost=" + smtp.Host + "\r\nPort=" + smtp.PortPlain +
                              "\r\nUser_name=sat@example.com\r\nPassword=" + smtp.Password +
                              "\r\nDestinatario=" + suporte + "\r\n");
  Iniciar();
  struct Caso {
    const char* falha;
    const char* comando;
    int status;
    std::string texto;  // in the answer (400) or in the support report (201)
  } casos[] = {
      {"Travar", "EnviarDadosVenda", 201, "O SAT não respondeu em 2 s"},
      {"Abortar", "EnviarDadosVenda", 201, "A biblioteca do SAT terminou inesperadamente"},
      {"Travar", "ConsultarSAT", 400, "\r\rErro ao GERAR SAT! O SAT não respondeu em 1 s"},
      {"Abortar", "ConsultarSAT", 400,
       "\r\rErro ao GERAR SAT! A biblioteca do SAT terminou inesperadamente"},
  };
  int venda = 6300;
  size_t relatorios_esperados = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.falha) + " " + caso.comando);
    CopiarVenda152(++venda);
    instalacao->FalhasDoEmulador({{caso.falha, "1"}, {"Comandos", caso.comando}});
    auto emissao = std::async(
        std::launch::async, [&] { return Emitir(R"({"codmov": )" + std::to_string(venda) + "}"); });
    // Other routes are answered while the device hangs.
    httplib::Result conexao = instalacao->Get("/Sat/ConexaoBD");
    ASSERT_TRUE(conexao);
    EXPECT_EQ(conexao->status, 201);
    auto [status, corpo] = emissao.get();
    EXPECT_EQ(status, caso.status) << corpo;
    EXPECT_EQ(LerVenda(venda).SAT_STATUS, "");
    if (caso.status == 400) {
      EXPECT_EQ(corpo, caso.texto);
    } else {
      // One more report, and one of them (the server keeps no order) names the cause.
      const std::vector<testutil::ReceivedMail> relatorios = testutil::MailsTo(smtp, suporte);
      EXPECT_EQ(relatorios.size(), ++relatorios_esperados);
      EXPECT_TRUE(std::any_of(relatorios.begin(), relatorios.end(), [&](const auto& mail) {
        return mail.Decoded["html"].template get<std::string>().find(caso.texto) !=
               std::string::npos;
      })) << caso.texto;
    }
    // The next issue works, with a fresh worker.
    instalacao->FalhasDoEmulador({});
    CopiarVenda152(++venda);
    EXPECT_EQ(Emitir(R"({"codmov": )" + std::to_string(venda) + "}").first, 201);
    EXPECT_EQ(LerVenda(venda).SAT_STATUS, "ENVIADA");
  }
}

}  // namespace
}  // namespace tarvik
