// TPdvSAT against the SAT emulator loaded through the real binding: sales, the
// files they leave, and the device faults the emulator simulates.
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/date_time.h"
#include "cfe/cfe.h"
#include "receipt/pdv_sat_extrato_class.h"
#include "sat/cfe_canc.h"
#include "sat/emulador_fixture.h"

namespace tarvik::sat::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class PdvSATEmuladorTest : public EmuladorFixture {
 protected:
  // Each test starts with an initialized device and no log file, so LogLines and log_path hold
  // only that test's lines.
  void SetUp() override {
    sat.Inicializar();
    fs::remove(log_path);
  }
  // The bytes of the coupon the device returned in its last answer.
  std::string CupomRetornado() const {
    // Field 6 of the device's '|'-separated answer holds the coupon in base64.
    return base::Base64Decode(sat.Resposta().RetornoLst().at(6)).value();
  }
  // Field 8 holds the key after a three-character prefix, which substr(3) drops.
  std::string Chave() const { return sat.Resposta().RetornoLst().at(8).substr(3); }
};

INSTANTIATE_SAT_SUITE(PdvSATEmuladorTest);

TEST_P(PdvSATEmuladorTest, SaleLoadsTheCouponAndSavesIt) {
  // sessoes sets the session numbers the fixture hands out to the next commands; this sale runs as
  // session 4711.
  sessoes = {4711};
  std::string resposta = sat.EnviarDadosVenda(VendaDeTeste(2));
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << resposta;
  EXPECT_EQ(sat.Resposta().numeroSessao(), 4711);
  EXPECT_EQ(resposta, sat.RespostaComando());

  // The coupon holds the device's exact bytes (it sends them without a declaration).
  std::string cupom = CupomRetornado();
  // The device sends the coupon without an XML declaration. XMLOriginal is exactly a UTF-8
  // declaration followed by those bytes.
  ASSERT_EQ(cupom.find("<?"), std::string::npos);
  EXPECT_EQ(sat.CFe().XMLOriginal(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + cupom);
  EXPECT_EQ(sat.CFe().infCFe.ID, Chave());
  EXPECT_EQ(sat.CFe().Det.Count(), 2);

  // With SalvarCFe on and no folder splitting, the coupon is saved as Vendas/AD<key>.xml with the
  // same text as XMLOriginal.
  std::string path = (dir / "Vendas" / ("AD" + Chave() + ".xml")).string();
  EXPECT_EQ(testutil::read_file(path), sat.CFe().XMLOriginal());

  Lines log = LogLines();
  // One sale logs exactly five lines: command, start, processing time with three decimals after a
  // comma, answer, and the saved file.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "NumeroSessao: 4711 - Comando: EnviarDadosVenda( " + VendaDeTeste(2) + " )");
  EXPECT_EQ(log[1], "  Inicio do Envio");
  EXPECT_TRUE(std::regex_match(log[2], std::regex(R"(  Tempo de Processamento: \d+,\d{3} segundos)")))
      << log[2];
  EXPECT_EQ(log[3], "NumeroSessao: 4711 - Resposta:" + resposta);
  EXPECT_EQ(log[4], "  Gravando XML Venda recebido: " + path);
}

// A log handler that fails after the device has issued the coupon: the answer is
// still logged and parsed, and the error then reaches the caller.
TEST_P(PdvSATEmuladorTest, AnswerStandsWhenALaterStepRaises) {
  sessoes = {4712};
  Lines vistas;
  // The handler throws on the third line. The expected results show the fourth line, the answer,
  // still reaches the handler and the answer is parsed before the error propagates.
  sat.OnGravarLog = [&](const std::string& line, bool&) {
    vistas.push_back(line);
    if (line.rfind("  Tempo de Processamento", 0) == 0) throw std::runtime_error("disco cheio");
  };
  std::string erro;
  try {
    sat.EnviarDadosVenda(VendaDeTeste(1));
  } catch (const std::runtime_error& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, "disco cheio");
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  EXPECT_EQ(sat.Resposta().numeroSessao(), 4712);
  EXPECT_FALSE(CupomRetornado().empty());
  // The pending-answer flag is cleared even though the call ended in an exception.
  EXPECT_FALSE(sat.AguardandoResposta());
  ASSERT_EQ(vistas.size(), 4u);
  EXPECT_EQ(vistas[3], "NumeroSessao: 4712 - Resposta:" + sat.RespostaComando());
}

TEST_P(PdvSATEmuladorTest, FolderRules) {
  struct {
    const char* name;
    std::function<void(TPdvSATConfigArquivos&)> set;
    std::function<std::string(const std::string& cnpj, const std::string& yyyy,
                              const std::string& mm, const std::string& dd)>
        folder;
  } cases[] = {
      {"por mês sem ano", [](auto& a) { a.SetSepararPorMes(true); },
       [](auto&, auto& y, auto& m, auto&) { return "Vendas/" + y + m; }},
      {"por dia liga o mês", [](auto& a) { a.SetSepararPorDia(true); },
       [](auto&, auto& y, auto& m, auto& d) { return "Vendas/" + y + m + "/" + d; }},
      {"cnpj, modelo, ano, mês",
       [](auto& a) {
         // Month alone gives Vendas/yyyymm. Setting day also turns month on, giving yyyymm/dd.
         // With CNPJ, model and year, the path becomes cnpj/CFe/yyyy/mm.
         a.SepararPorCNPJ = a.SepararPorModelo = a.SepararPorAno = true;
         a.SetSepararPorMes(true);
       },
       [](auto& c, auto& y, auto& m, auto&) { return "Vendas/" + c + "/CFe/" + y + "/" + m; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPdvSATConfigArquivos& arquivos = sat.ConfigArquivos();
    // The same sat object serves every case, so all split flags are reset before each case sets
    // its own.
    arquivos.SepararPorCNPJ = arquivos.SepararPorModelo = arquivos.SepararPorAno = false;
    arquivos.SetSepararPorMes(false);
    c.set(arquivos);
    sat.EnviarDadosVenda(VendaDeTeste(1));
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    base::TDateTime emissao = sat.CFe().ide.dEmi();
    std::string folder = c.folder(kCNPJEmitente, base::FormatDateTime("yyyy", emissao),
                                  base::FormatDateTime("mm", emissao),
                                  base::FormatDateTime("dd", emissao));
    EXPECT_TRUE(fs::exists(dir / folder / ("AD" + Chave() + ".xml"))) << folder;
  }
  // SetSepararPorMes(false) in the reset also turned off the day split set by the second case.
  EXPECT_FALSE(sat.ConfigArquivos().SepararPorDia());  // cleared with SepararPorMes
}

TEST_P(PdvSATEmuladorTest, CalcPathEventRewritesTheFolder) {
  std::string seen_cnpj;
  // OnCalcPath receives the emitter's CNPJ and may replace the computed folder outright; the
  // coupon is then saved in the path it sets.
  sat.OnCalcPath = [&](std::string& path, const std::string& cnpj, base::TDateTime) {
    seen_cnpj = cnpj;
    path = (dir / "outra").string();
  };
  sat.ConfigArquivos().SepararPorCNPJ = true;
  sat.EnviarDadosVenda(VendaDeTeste(1));
  EXPECT_EQ(seen_cnpj, kCNPJEmitente);
  EXPECT_TRUE(fs::exists(dir / "outra" / ("AD" + Chave() + ".xml")));
}

TEST_P(PdvSATEmuladorTest, SavesTheSentDataNamedBySession) {
  sat.ConfigArquivos().SalvarEnvio = true;
  sat.ConfigArquivos().SalvarCFe = false;
  sessoes = {0};
  // The sale text carries UTF-8 bytes; the saved file must hold them unchanged.
  const std::string venda = VendaDeTeste(1, "A\xC3\xA7\xC3\xBA" "car");
  sat.EnviarDadosVenda(venda);
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  std::vector<fs::path> enviados;
  for (const auto& entry : fs::directory_iterator(dir / "Enviado")) enviados.push_back(entry.path());
  ASSERT_EQ(enviados.size(), 1u);
  // The sent data is named AD, 14 digits, the six-digit session (0 → 000000) and -env.xml.
  EXPECT_TRUE(std::regex_match(enviados[0].filename().string(),
                               std::regex(R"(AD\d{14}-000000-env\.xml)")))
      << enviados[0];
  EXPECT_EQ(testutil::read_file(enviados[0]), venda);
  EXPECT_FALSE(fs::exists(dir / "Vendas"));  // SalvarCFe off: loaded, not saved
  EXPECT_EQ(sat.CFe().infCFe.ID, Chave());
  EXPECT_EQ(LogLines()[1], "  Gravando XML Venda enviado: " + enviados[0].string());
}

TEST_P(PdvSATEmuladorTest, RefusedSaleReportsItsCodes) {
  std::string venda = VendaDeTeste(1);
  // Lowering the payment to 0.50 below the total makes the device refuse the sale with code 6010
  // and error 1408, and no Vendas folder is created.
  venda.replace(venda.find("<vMP>1.00"), 9, "<vMP>0.50");
  sat.EnviarDadosVenda(venda);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6010);
  EXPECT_EQ(sat.Resposta().codigoDeErro(), 1408);
  EXPECT_FALSE(fs::exists(dir / "Vendas"));
}

TEST_P(PdvSATEmuladorTest, QueriesAndStatus) {
  sat.ConsultarSAT();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
  // VerificarVersaoSAT takes 0.07 and returns the device's layout version, 0.08.
  EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0.07), 0.08);
  EXPECT_EQ(sat.Status().NSERIE, "900000001");
  EXPECT_NE(sat.Status().DH_ATUAL, 0);

  sessoes = {1234};
  sat.EnviarDadosVenda(VendaDeTeste(1));
  std::string chave = Chave();
  // After the coupon is cleared, querying session 1234 returns the stored answer and reloads the
  // same coupon. An unknown session gives 11003.
  sat.CFe().Clear();
  sat.ConsultarNumeroSessao(1234);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);  // the stored answer of the session
  EXPECT_EQ(sat.CFe().infCFe.ID, chave);
  sat.ConsultarNumeroSessao(1);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 11003);
}

TEST_P(PdvSATEmuladorTest, FaultsOfTheDevice) {
  struct {
    const char* falha;
    int codigo;
    bool raises;
  } cases[] = {
      {"Ocupado", 6098, false},
      {"ErroDesconhecido", 6099, false},
      {"RespostaVazia", 0, false},
      {"RespostaInvalida", 0, false},
      {"Base64Truncado", 6000, true},
      {"OutraSessao", 6000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.falha);
    Falhas({{c.falha, "1"}});
    // The log is removed in each case, so after the loop it holds only the last case, OutraSessao.
    fs::remove(log_path);
    // Busy and unknown-error answers return 6098 and 6099; empty or invalid answers leave code 0.
    // Truncated base64 keeps 6000 but raises. In every case the pending-answer flag ends cleared.
    EXPECT_EQ(Levanta([&] { sat.EnviarDadosVenda(VendaDeTeste(1)); }), c.raises);
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), c.codigo);
    EXPECT_FALSE(sat.AguardandoResposta());
  }
  // The last one (another session) was logged and otherwise accepted.
  EXPECT_NE(testutil::read_file(log_path).find("ERRO: Sessao retornada pelo SAT"),
            std::string::npos);
}

TEST_P(PdvSATEmuladorTest, LostAnswerIsRecoveredBySessionQuery) {
  sat.ValidarNumeroSessaoResposta = true;
  // The answer to the sale is lost. With session validation on, the log shows session 2001 being
  // queried and recovered; the call returns an empty string while Resposta holds the recovered
  // sale, which is also saved.
  Falhas({{"RespostaPerdida", "1"}, {"Comandos", "EnviarDadosVenda"}});
  sessoes = {2001, 2002};
  std::string resposta = sat.EnviarDadosVenda(VendaDeTeste(1));
  EXPECT_EQ(resposta, "");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_FALSE(sat.CFe().infCFe.ID.empty());
  EXPECT_TRUE(fs::exists(dir / "Vendas" / ("AD" + sat.CFe().infCFe.ID + ".xml")));
  std::string log = testutil::read_file(log_path);
  EXPECT_NE(log.find("   Consultando Sessao [2001], tentativa: 1"), std::string::npos);
  EXPECT_NE(log.find("   Sessao [2001] recuperada com sucesso"), std::string::npos);
}

TEST_P(PdvSATEmuladorTest, OtherSessionWithValidationQueriesAndFails) {
  sat.ValidarNumeroSessaoResposta = true;
  // With validation on, an answer carrying a different session ends in an error whose message
  // starts with the quoted text, and nothing remains pending.
  Falhas({{"OutraSessao", "-1"}});
  EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }).rfind("ERRO: Sessao retornada pelo SAT [", 0), 0u);
  EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_P(PdvSATEmuladorTest, EndToEndTestAndLogs) {
  sat.ConfigArquivos().SalvarEnvio = true;
  sat.TesteFimAFim(VendaDeTeste(1));
  // The end-to-end test answers 9000 and saves its coupon with a -teste suffix; ExtrairLogs then
  // answers 15000 with the log lines.
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 9000) << sat.RespostaComando();
  EXPECT_FALSE(sat.CFe().infCFe.ID.empty());
  EXPECT_TRUE(fs::exists(dir / "Vendas" / ("AD" + sat.CFe().infCFe.ID + "-teste.xml")));
  std::vector<std::string> linhas;
  sat.ExtrairLogs(linhas);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 15000);
  EXPECT_FALSE(linhas.empty());
}

// A receipt that records what it was asked to print.
class ExtratoDeTeste : public receipt::TPdvSATExtratoClass {
 public:
  std::vector<std::string> impressos;

 protected:
  // Records each coupon's key instead of rendering anything, so the test can see what printing was
  // asked for.
  void Imprimir(const cfe::TCFe& cfe) override { impressos.push_back(cfe.infCFe.ID); }
};

TEST_P(PdvSATEmuladorTest, ImprimirExtrato) {
  // Without a linked receipt printing fails, and with one but no coupon it fails again. After a
  // sale, printing works even with the device deinitialized.
  EXPECT_EQ(ErroDe([&] { sat.ImprimirExtrato(); }), "Nenhum componente \"PdvSATExtrato\" associado");
  ExtratoDeTeste extrato;
  sat.SetExtrato(&extrato);
  EXPECT_EQ(extrato.CFeAtual, &sat.CFe());
  EXPECT_EQ(ErroDe([&] { sat.ImprimirExtrato(); }), "Nenhum CFe carregado na memória");
  sat.EnviarDadosVenda(VendaDeTeste(1));
  sat.DesInicializar();
  sat.ImprimirExtrato();  // printing needs no device
  EXPECT_EQ(extrato.impressos, (Lines{sat.CFe().infCFe.ID}));
  ExtratoDeTeste outro;
  sat.SetExtrato(&outro);
  // Linking another receipt unlinks the previous one, and SetExtrato(nullptr) unlinks the current
  // one.
  EXPECT_EQ(extrato.CFeAtual, nullptr);
  EXPECT_EQ(outro.CFeAtual, &sat.CFe());
  sat.SetExtrato(nullptr);
  EXPECT_EQ(outro.CFeAtual, nullptr);
  {
    ExtratoDeTeste breve;
    sat.SetExtrato(&breve);
  }
  EXPECT_EQ(sat.Extrato(), nullptr);  // a freed receipt unlinks itself
}

TEST_P(PdvSATEmuladorTest, InicializaCFeCopiesTheSettings) {
  // InicializaCFe copies these settings into a fresh coupon and drops the earlier recipient name.
  // Fields not set here (model 59, test environment, municipal ISSQN regime) come out as shown
  // below.
  sat.Config().ide_CNPJ = kCNPJSoftwareHouse;
  sat.Config().emit_CNPJ = kCNPJEmitente;
  sat.Config().emit_IE = kIEEmitente;
  sat.Config().ide_numeroCaixa = 3;
  sat.Config().emit_cRegTrib = cfe::RTRegimeNormal;
  sat.Config().infCFe_versaoDadosEnt = 0.08;
  sat.OnGetsignAC = [](std::string& chave) { chave = kAssinaturaAC; };
  sat.CFe().Dest.xNome = "antigo";
  sat.InicializaCFe();
  const cfe::TCFe& c = sat.CFe();
  EXPECT_EQ(c.Dest.xNome, "");
  EXPECT_EQ(c.ide.CNPJ, kCNPJSoftwareHouse);
  EXPECT_EQ(c.ide.signAC, kAssinaturaAC);
  EXPECT_EQ(c.ide.modelo, 59);
  EXPECT_EQ(c.ide.numeroCaixa, 3);
  EXPECT_EQ(c.ide.tpAmb, cfe::taHomologacao);
  EXPECT_EQ(c.Emit.CNPJ, kCNPJEmitente);
  EXPECT_EQ(c.Emit.cRegTrib, cfe::RTRegimeNormal);
  EXPECT_EQ(c.Emit.cRegTribISSQN, cfe::RTISSMicroempresaMunicipal);
  EXPECT_EQ(c.infCFe.versaoDadosEnt, base::Currency::FromDouble(0.08));
}

}  // namespace
}  // namespace tarvik::sat::testing

namespace tarvik::sat::testing {
namespace {

TEST_P(PdvSATEmuladorTest, CancelsTheLastSale) {
  // With SalvarCFeCanc on, cancelling answers 7000. The cancellation references the sale as "CFe"
  // + key, gets its own 44-character ID, and is saved as Cancelamentos/ADC<ID>.xml.
  sat.ConfigArquivos().SalvarCFeCanc = true;
  sat.EnviarDadosVenda(VendaDeTeste(1));
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  std::string venda = sat.CFe().infCFe.ID;
  sat.CancelarUltimaVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando();
  const TCFeCanc& canc = sat.CFeCanc();
  EXPECT_EQ(canc.chCanc, "CFe" + venda);
  EXPECT_EQ(canc.ID.size(), 44u);
  EXPECT_NE(canc.ID, venda);
  fs::path path = dir / "Cancelamentos" / ("ADC" + canc.ID + ".xml");
  EXPECT_EQ(testutil::read_file(path), canc.XMLOriginal());
  EXPECT_NE(testutil::read_file(log_path).find("  Gravando XML Cancelamento recebido: " + path.string()),
            std::string::npos);
}

TEST_P(PdvSATEmuladorTest, ValidarDadosVenda) {
  // Validation needs Config.ArqSchema and clears msg before it runs. Blank input raises. A bad
  // CFOP or unclosed XML returns false with a message in msg, and no device call is made, so the
  // log stays empty.
  TARVIK_REQUIRE_DATA("xsd/deanchored/emissao_cfe_0008.xsd");
  std::string msg = "antiga";
  EXPECT_EQ(ErroDe([&] { sat.ValidarDadosVenda(VendaDeTeste(1), msg); }),
            "Config.ArqSchema não informado");
  EXPECT_EQ(msg, "");
  sat.Config().ArqSchema = (testutil::data_dir() / "xsd/deanchored/emissao_cfe_0008.xsd").string();
  EXPECT_EQ(ErroDe([&] { sat.ValidarDadosVenda("  ", msg); }),
            "Parâmetro: \"dadosVenda\" não informado");
  EXPECT_TRUE(sat.ValidarDadosVenda(VendaDeTeste(2), msg)) << msg;
  EXPECT_EQ(msg, "");
  std::string invalida = VendaDeTeste(1);
  invalida.replace(invalida.find("<CFOP>5102"), 10, "<CFOP>51X2");
  EXPECT_FALSE(sat.ValidarDadosVenda(invalida, msg));
  EXPECT_NE(msg.find("CFOP"), std::string::npos) << msg;
  EXPECT_FALSE(sat.ValidarDadosVenda("<CFe><nao-fechado>", msg));
  EXPECT_FALSE(msg.empty());
  EXPECT_EQ(LogLines(), Lines{});  // no device call
}

}  // namespace
}  // namespace tarvik::sat::testing
