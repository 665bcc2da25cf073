// TPdvSAT's lifecycle, command frame, session check and log, through the real
// binding to the small test library whose answer each test sets.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "sat/sat_fixture.h"

namespace tarvik::sat::testing {
namespace {

using Lines = std::vector<std::string>;

class PdvSATFrameTest : public SatFixture {
 protected:
  // Both variables point the test library at this test's own files: it writes what it received to
  // `registro` and answers with the contents of `resposta`. The empty answer set here is what a
  // test gets if it never calls Responder; EmptyAnswerIsAMismatchOfSessionZero relies on that.
  PdvSATFrameTest() : SatFixture(SAT_TESTE_LIB) {
    registro = (dir / "registro").string();
    resposta = dir / "resposta";
    setenv("SAT_TESTE_REGISTRO", registro.c_str(), 1);
    setenv("SAT_TESTE_RESPOSTA", resposta.string().c_str(), 1);
    Responder("");
  }
  // Unsetting the variables keeps later tests in the same process from reading or writing this
  // test's temporary files.
  ~PdvSATFrameTest() override {
    unsetenv("SAT_TESTE_REGISTRO");
    unsetenv("SAT_TESTE_RESPOSTA");
  }
  // The library's answer from the next call on.
  void Responder(const std::string& answer) const { testutil::write_file(resposta, answer); }
  // What the library last received: export, session, activation code, data.
  Lines Registro() const {
    // The record is split on '\n' only for its first three lines. The fourth line takes the rest
    // of the text, so sale data that holds newlines stays one entry.
    Lines lines;
    std::string text = testutil::read_file(registro);
    // The `<=` bound keeps a trailing empty field. For example, "ConsultarSAT\n123\n\n" gives
    // {"ConsultarSAT", "123", "", ""}, and an empty file gives {""}.
    for (size_t start = 0, end; start <= text.size(); start = end + 1) {
      end = lines.size() == 3 ? text.size() : text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // Deleting the log after initialising drops the "PdvSAT.Inicializado" line. Log assertions then
  // see only the lines from the test's own commands.
  void Iniciar() {
    sat.Inicializar();
    std::filesystem::remove(log_path);
  }
  std::string registro;
  std::filesystem::path resposta;
};

INSTANTIATE_SAT_SUITE(PdvSATFrameTest);

TEST_P(PdvSATFrameTest, NomeDLLRules) {
  struct {
    const char* value;
    const char* stored;
  } cases[] = {{"", "SAT.DLL"},
               {"  /opt/sat/  ", "/opt/sat/SAT.DLL"},
               {"/opt/sat/libsat.so", "/opt/sat/libsat.so"},
               {" libsat.so ", "libsat.so"},
               // Copied from a Windows installation: "\\" is a folder separator.
               {"C:\\sat\\", "C:/sat/SAT.DLL"},
               {"\\opt\\sat\\libsat.so", "/opt/sat/libsat.so"}};
  for (const auto& c : cases) {
    sat.SetNomeDLL(c.value);
    EXPECT_EQ(sat.NomeDLL(), c.stored) << c.value;
  }
  // A backslashed path to the real test library still loads. This shows the converted name is the
  // one actually opened.
  std::string windows = SAT_TESTE_LIB;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  sat.SetNomeDLL(windows);
  sat.Inicializar();
  EXPECT_TRUE(sat.Inicializado());
}

// A default-constructed component has no model, so initialising and sending commands are refused,
// and the integrator model needs a component it lacks.
TEST_P(PdvSATFrameTest, ModelRules) {
  TPdvSAT nenhum;
  EXPECT_EQ(nenhum.ModeloStr(), "Não Definido");
  EXPECT_EQ(ErroDe([&] { nenhum.Inicializar(); }), "Modelo de SAT não definido");
  EXPECT_EQ(ErroDe([&] { nenhum.ConsultarSAT(); }), "PdvSAT não foi inicializado corretamente");
  EXPECT_EQ(ErroDe([&] { nenhum.SetModelo(TPdvSATModelo::mfe_Integrador_XML); }),
            "Componente PdvIntegrador não atribuido a PdvSAT");

  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
  // While initialised, only a change to a different model is refused. After DesInicializar the
  // stdcall model binds the same test library and answers normally.
  sat.Inicializar();
  EXPECT_EQ(ErroDe([&] { sat.SetModelo(TPdvSATModelo::satDinamico_stdcall); }),
            "Não é possível mudar o Modelo com o SAT Inicializado");
  sat.SetModelo(TPdvSATModelo::satDinamico_cdecl);  // the same model: nothing happens
  sat.DesInicializar();
  sat.SetModelo(TPdvSATModelo::satDinamico_stdcall);
  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico");
  sat.Inicializar();
  Responder("7|08000|SAT em operacao||");
  EXPECT_EQ(sat.ConsultarSAT(), "7|08000|SAT em operacao||");
}

// Neither a missing file nor a missing export leaves the component initialised. The log stays
// empty because the "Inicializado" line is written only after a successful load.
TEST_P(PdvSATFrameTest, LibraryFailuresLeaveItUninitialised) {
  // In slashes, the form the library's name is kept in on every system.
  std::string missing = (dir / "nao" / "SAT.DLL").generic_string();
  sat.SetNomeDLL(missing);
  EXPECT_EQ(ErroDe([&] { sat.Inicializar(); }), "Arquivo não encontrado: " + missing);
  EXPECT_FALSE(sat.Inicializado());
  sat.SetNomeDLL(SAT_TESTE_SEM_VENDA_LIB);
  EXPECT_EQ(ErroDe([&] { sat.Inicializar(); }),
            std::string("Erro ao carregar a função: EnviarDadosVenda na Biblioteca: ") +
                SAT_TESTE_SEM_VENDA_LIB);
  EXPECT_FALSE(sat.Inicializado());
  EXPECT_EQ(LogLines(), Lines{});
}

// DesInicializar on an uninitialised component logs nothing. SetInicializado(true) initialises, so
// the following Inicializar and the second DesInicializar are no-ops. Each transition therefore
// logs once, and no session is drawn.
TEST_P(PdvSATFrameTest, LifecycleLogsOnce) {
  sat.DesInicializar();
  EXPECT_EQ(LogLines(), Lines{});
  sat.SetInicializado(true);
  sat.Inicializar();
  EXPECT_TRUE(sat.Inicializado());
  sat.DesInicializar();
  sat.DesInicializar();
  EXPECT_EQ(LogLines(), (Lines{"PdvSAT.Inicializado", "PdvSAT.DesInicializado"}));
  EXPECT_EQ(sorteios, 0);
}

TEST_P(PdvSATFrameTest, InicializarAsksTheLayoutVersionWhenUnset) {
  // A layout version of 0 makes Inicializar issue ConsultarStatusOperacional. The version field
  // "0,08", written with a decimal comma, is read into the config as 0.08.
  sat.Config().infCFe_versaoDadosEnt = 0;
  sessoes = {42};
  Responder(
      "42|10000|Resposta com Sucesso.|0||900004019|DHCP|10.0.0.2|00:00:00:00:00:01|"
      "255.0.0.0|10.0.0.1|1.1.1.1|8.8.8.8|CONECTADO|ALTO|4 GB|1 MB|20241228083257|01.05.00|"
      "0,08|000123|000001|000123|20241228083000|20241227120000|20230101|20280101|0");
  sat.Inicializar();
  EXPECT_DOUBLE_EQ(sat.Config().infCFe_versaoDadosEnt, 0.08);
  EXPECT_EQ(sorteios, 1);
  EXPECT_EQ(sat.Status().NSERIE, "900004019");
  EXPECT_EQ(sat.Rede().lanIP, "10.0.0.2");
  // The three lines are the initialisation line, the status command and its answer. The record
  // shows the configured activation code was sent with the query.
  Lines log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "NumeroSessao: 42 - Comando: ConsultarStatusOperacional");
  EXPECT_EQ(Registro()[0], "ConsultarStatusOperacional");
  EXPECT_EQ(Registro()[2], "12345678");
  // DesInicializar clears the parsed status, network data and last response, so stale device data
  // does not survive a restart.
  sat.DesInicializar();
  EXPECT_EQ(sat.Status().NSERIE, "");
  EXPECT_EQ(sat.Rede().lanIP, "");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
}

// The waiting flag is set before the library call and cleared after it. OnAguardandoRespostaChange
// fires exactly twice, once with true and once with false, and OnConsultarSAT runs while the flag
// is still true.
TEST_P(PdvSATFrameTest, OneCommandLogsItsCommandAndAnswer) {
  Iniciar();
  sessoes = {123};
  bool aguardando_durante = false;
  std::vector<bool> mudancas;
  sat.OnAguardandoRespostaChange = [&](TPdvSAT& s) { mudancas.push_back(s.AguardandoResposta()); };
  sat.OnConsultarSAT = [&](std::string&) { aguardando_durante = sat.AguardandoResposta(); };
  Responder("123|08000|SAT em operacao||");
  EXPECT_EQ(sat.ConsultarSAT(), "123|08000|SAT em operacao||");
  EXPECT_TRUE(aguardando_durante);
  EXPECT_FALSE(sat.AguardandoResposta());
  EXPECT_EQ(mudancas, (std::vector<bool>{true, false}));
  EXPECT_EQ(LogLines(), (Lines{"NumeroSessao: 123 - Comando: ConsultarSAT",
                               "NumeroSessao: 123 - Resposta:123|08000|SAT em operacao||"}));
  // ConsultarSAT sends neither an activation code nor data, so those record fields are empty. The
  // return code "08000" is parsed as 8000.
  EXPECT_EQ(Registro(), (Lines{"ConsultarSAT", "123", "", ""}));
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
  EXPECT_EQ(sat.RespostaComando(), "123|08000|SAT em operacao||");
}

// The log keeps the answer's single bytes as received and ends each line with CR LF.
TEST_P(PdvSATFrameTest, LogFileIsAnsiWithCrLfAndGravarLogMaySuppressIt) {
  Iniciar();
  // The second command sends session 2 while the answer still carries 1. That produces a mismatch
  // line for the log handler to see.
  sessoes = {1, 2};
  Responder("1|08000|Opera\xE7\xE3o||");
  sat.ConsultarSAT();
  std::string bytes = testutil::read_file(log_path);
  EXPECT_NE(bytes.find("Resposta:1|08000|Opera\xE7\xE3o||\r\n"), std::string::npos);

  std::filesystem::remove(log_path);
  Lines seen;
  // Setting `tratado` keeps a line out of the file. Only the answer line is suppressed here, so
  // the command and mismatch lines are still written.
  sat.OnGravarLog = [&](const std::string& line, bool& tratado) {
    seen.push_back(line);
    tratado = line.find("Resposta") != std::string::npos;
  };
  sat.ConsultarSAT();
  EXPECT_EQ(seen.size(), 3u);  // command, answer, session mismatch
  EXPECT_EQ(LogLines(), (Lines{"NumeroSessao: 2 - Comando: ConsultarSAT",
                               "   ERRO: Sessao retornada pelo SAT [1], diferente da enviada [2]."}));
}

// An empty answer logs the session with no "- Resposta:" part and parses as session 0. Without
// ValidarNumeroSessaoResposta the mismatch is only logged, and every response field stays zero or
// empty.
TEST_P(PdvSATFrameTest, EmptyAnswerIsAMismatchOfSessionZero) {
  Iniciar();
  sessoes = {77};
  EXPECT_EQ(sat.ConsultarSAT(), "");
  EXPECT_EQ(LogLines(), (Lines{"NumeroSessao: 77 - Comando: ConsultarSAT", "NumeroSessao: 77",
                               "   ERRO: Sessao retornada pelo SAT [0], diferente da enviada [77]."}));
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
  EXPECT_EQ(sat.Resposta().numeroSessao(), 0);
  EXPECT_EQ(sat.Resposta().mensagemRetorno(), "");
}

// On a mismatch, validation queries the original session (100) once under a new session (101). The
// library answers 999 again, so the second mismatch throws.
TEST_P(PdvSATFrameTest, SessionMismatchWithValidationQueriesOnceThenFails) {
  Iniciar();
  sat.ValidarNumeroSessaoResposta = true;
  sessoes = {100, 101, 102};
  Responder("999|08000|SAT em operacao||");
  EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }),
            "ERRO: Sessao retornada pelo SAT [999], diferente da enviada [101].");
  // The record holds the last library call: the session query, with the queried number as its
  // data.
  EXPECT_EQ(Registro(), (Lines{"ConsultarNumeroSessao", "101", "12345678", "100"}));
  Lines log = LogLines();
  // The seven lines are: command, answer, first mismatch, query notice, query command, query
  // answer, second mismatch.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[2], "   ERRO: Sessao retornada pelo SAT [999], diferente da enviada [100].");
  EXPECT_EQ(log[3], "   Consultando Sessao [100], tentativa: 1");
  EXPECT_EQ(log[4], "NumeroSessao: 101 - Comando: ConsultarNumeroSessao( 100 )");
  EXPECT_EQ(log[6], "   ERRO: Sessao retornada pelo SAT [999], diferente da enviada [101].");
  EXPECT_FALSE(sat.AguardandoResposta());

  // The failed command's count does not carry over: the next one queries again.
  std::filesystem::remove(log_path);
  // The answer file still says 999, so this command fails too. Its "tentativa: 1" shows the
  // attempt count restarted.
  sessoes = {200, 201};
  EXPECT_NE(ErroDe([&] { sat.ConsultarSAT(); }), "(no error)");
  EXPECT_EQ(LogLines()[3], "   Consultando Sessao [200], tentativa: 1");
}

// The first answer has an empty session and mismatches. The query's answer carries 500, so the
// session is recovered.
TEST_P(PdvSATFrameTest, SessionRecoveredByTheQuery) {
  Iniciar();
  sat.ValidarNumeroSessaoResposta = true;
  sessoes = {500, 501};
  sat.OnConsultarSAT = [](std::string& retorno) { retorno = "|SAT sem resposta"; };
  sat.OnConsultarNumeroSessao = [](const std::string& numero, std::string& retorno) {
    retorno = numero + "|08000|SAT em operacao||";
  };
  // ConsultarSAT still returns the raw first answer. RespostaComando and Resposta hold the
  // recovered answer with code 8000.
  EXPECT_EQ(sat.ConsultarSAT(), "|SAT sem resposta");
  EXPECT_EQ(sat.RespostaComando(), "500|08000|SAT em operacao||");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
  Lines log = LogLines();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[4], "NumeroSessao: 501 - Comando: ConsultarNumeroSessao( 500 )");
  EXPECT_EQ(log[6], "   Sessao [500] recuperada com sucesso");
}

// The query answer has code 11003, so the session counts as not answered and the command throws.
// The waiting flag is cleared anyway.
TEST_P(PdvSATFrameTest, QueriedSessionUnknownToTheDevice) {
  Iniciar();
  sat.ValidarNumeroSessaoResposta = true;
  sessoes = {500, 501};
  sat.OnConsultarSAT = [](std::string& retorno) { retorno = "499|08000|SAT em operacao||"; };
  sat.OnConsultarNumeroSessao = [](const std::string&, std::string& retorno) {
    retorno = "501|11003|Sessão não existe||";
  };
  EXPECT_EQ(ErroDe([&] { sat.ConsultarSAT(); }), "ERRO: SAT nao respondeu a sessao [500]");
  EXPECT_FALSE(sat.AguardandoResposta());
}

// With validation off, a mismatched answer is returned and parsed as usual; the mismatch only adds
// a log line.
TEST_P(PdvSATFrameTest, MismatchWithoutValidationIsOnlyLogged) {
  Iniciar();
  sessoes = {5};
  Responder("6|08000|SAT em operacao||");
  EXPECT_EQ(sat.ConsultarSAT(), "6|08000|SAT em operacao||");
  EXPECT_EQ(LogLines().back(), "   ERRO: Sessao retornada pelo SAT [6], diferente da enviada [5].");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

// A command started from an event while another waits is refused with a message naming the waiting
// session. The outer sale still completes and parses its error code. Only one session is drawn, so
// the refused command drew none.
TEST_P(PdvSATFrameTest, CommandStartedFromAnEventWhileAnotherWaits) {
  Iniciar();
  sessoes = {321};
  std::string erro;
  sat.OnEnviarDadosVenda = [&](const std::string&, std::string& retorno) {
    erro = ErroDe([&] { sat.ConsultarSAT(); });
    retorno = "321|06010|1999|Erro não identificado|0000|";
  };
  sat.EnviarDadosVenda("<CFe/>");
  EXPECT_EQ(erro, "SAT ocupado!\r\nAguardando resposta da sessão 321");
  EXPECT_EQ(sat.Resposta().codigoDeErro(), 1999);
  EXPECT_FALSE(sat.AguardandoResposta());
  EXPECT_EQ(sorteios, 1);
}

// A library lacking ConsultarUltimaSessaoFiscal still loads. The call throws, but the waiting flag
// is cleared and an empty answer line is logged.
TEST_P(PdvSATFrameTest, FailingLibraryCallStillFinishesTheFrame) {
  sat.SetNomeDLL(SAT_TESTE_SEM_ULTIMA_LIB);
  Iniciar();
  sessoes = {9};
  EXPECT_EQ(ErroDe([&] { sat.ConsultarUltimaSessaoFiscal(); }),
            std::string("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: ") +
                SAT_TESTE_SEM_ULTIMA_LIB);
  EXPECT_FALSE(sat.AguardandoResposta());
  EXPECT_EQ(LogLines(), (Lines{"NumeroSessao: 9 - Comando: ConsultarUltimaSessaoFiscal",
                               "NumeroSessao: 9"}));
  // The last fiscal session may carry any session number.
  sat.OnConsultarUltimaSessaoFiscal = [](std::string& r) { r = "4|08000|SAT em operacao||"; };
  sat.ConsultarUltimaSessaoFiscal();
  // Four lines means the second call added only its command and answer. Session 4 raises no
  // mismatch line for this command.
  EXPECT_EQ(LogLines().size(), 4u);
}

TEST_P(PdvSATFrameTest, SaleDataEncoding) {
  Iniciar();
  Responder("1|06010|1999|Erro|0000|");
  // Declared UTF-8 (any case): sent byte for byte, blanks around it trimmed.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><CFe>a\xC3\xA7\xC3\xA3o</CFe>";
  sat.EnviarDadosVenda("  \r\n" + utf8 + "\n ");
  // The fourth record field is the data exactly as the library received it.
  EXPECT_EQ(Registro()[3], utf8);
  // No declaration: read as Windows-1252, sent as UTF-8 behind the declaration.
  sat.EnviarDadosVenda("<CFe>a\xE7\xE3o</CFe>");
  EXPECT_EQ(Registro()[3],
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>a\xC3\xA7\xC3\xA3o</CFe>");
  // Blank data: refused before any session is drawn or line logged.
  std::filesystem::remove(log_path);
  int antes = sorteios;
  EXPECT_EQ(ErroDe([&] { sat.EnviarDadosVenda(" \t\r\n"); }),
            "Parâmetro: \"dadosVenda\" não informado");
  EXPECT_EQ(sorteios, antes);
  EXPECT_EQ(LogLines(), Lines{});
}

// When an answer's fourth and fifth fields carry a SEFAZ code and message, OnMensagemSEFAZ fires
// with the code parsed as an integer, here "002" as 2. Empty fields fire nothing, which leaves
// exactly one message.
TEST_P(PdvSATFrameTest, SefazMessageEvent) {
  Iniciar();
  sessoes = {3, 4};
  std::vector<std::pair<int, std::string>> mensagens;
  sat.OnMensagemSEFAZ = [&](int cod, const std::string& msg) { mensagens.push_back({cod, msg}); };
  Responder("3|08000|SAT em operacao|002|Aviso ao contribuinte");
  sat.ConsultarSAT();
  Responder("4|08000|SAT em operacao||");
  sat.ConsultarSAT();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].first, 2);
  EXPECT_EQ(mensagens[0].second, "Aviso ao contribuinte");
}

TEST_P(PdvSATFrameTest, AnswerCodePage) {
  Iniciar();
  // Three draws of session 1 keep each answer's session matching, so no mismatch is logged.
  sessoes = {1, 1, 1};
  Responder("1|08000|Opera\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xE4\xB8\xAD||");
  // With UTF-8 answers the euro sign survives conversion, while the last multi-byte character
  // comes back as '?'.
  sat.Config().SetEhUTF8(true);
  EXPECT_EQ(sat.ConsultarSAT(), "1|08000|Operação € ?||");
  sat.Config().SetEhUTF8(false);
  // Turning UTF-8 off resets the code page to 0. For this answer, page 0 and page 28591 give the
  // same text.
  EXPECT_EQ(sat.Config().PaginaDeCodigo, 0);
  Responder("1|08000|Opera\xE7\xE3o||");
  EXPECT_EQ(sat.ConsultarSAT(), "1|08000|Operação||");
  sat.Config().PaginaDeCodigo = 28591;  // ISO-8859-1
  EXPECT_EQ(sat.ConsultarSAT(), "1|08000|Operação||");
}

// Each row checks that a malformed answer ends with a known return code and a cleared waiting
// flag. A sale answer with code 6000 whose coupon is unusable throws yet keeps the code. Garbage
// parses as code 0 and does not throw.
TEST_P(PdvSATFrameTest, BadAnswersEndInDefinedResults) {
  Iniciar();
  struct {
    const char* answer;
    int codigo;
    bool raises;
  } cases[] = {
      {"\x01\x02garbage\xFF", 0, false},
      {"1|06000|0000|Emitido|||bm90IGJhc2U2NA=|x", 6000, true},  // truncated Base64
      {"1|06000|0000|Emitido|||", 6000, true},                    // empty coupon
      {"1|06000|0000|Emitido", 6000, true},                       // no coupon field
      {"1|06000|0000|Emitido|||PENGZT4=", 6000, true},            // "<CFe>", not a coupon
      {"1|06010|1999|Erro não identificado|0000|", 6010, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    sessoes = {1};
    Responder(c.answer);
    EXPECT_EQ(Levanta([&] { sat.EnviarDadosVenda("<CFe/>"); }), c.raises);
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), c.codigo);
    EXPECT_FALSE(sat.AguardandoResposta());
  }
  // A status answer cut short throws std::out_of_range, but fields parsed before the end, such as
  // the serial number, are kept.
  sessoes = {1};
  Responder("1|10000|Resposta com Sucesso.|0||900004019|DHCP");
  EXPECT_THROW(sat.ConsultarStatusOperacional(), std::out_of_range);
  EXPECT_EQ(sat.Status().NSERIE, "900004019");
}

TEST_P(PdvSATFrameTest, VerificarVersaoSAT) {
  Iniciar();
  // The version sits in the same field as "0,08" in the initialisation test. Here it is written
  // "0.08", so a decimal point is read as well.
  auto status = [](const std::string& versao) {
    return "1|10000|Resposta com Sucesso.|0||9|DHCP|ip|mac|m|g|d1|d2|CONECTADO|ALTO|t|u|"
           "20241228083257|sb|" + versao + "|u|li|lf|20241228083000|20241227120000|20230101|"
           "20280101|0";
  };
  sessoes = {1, 1, 1, 1, 1};
  Responder(status("0.08"));
  // The device's version is returned when it is at least the requested one. A higher request is
  // refused, and its number is formatted with a decimal comma.
  EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0.07), 0.08);
  EXPECT_EQ(ErroDe([&] { sat.VerificarVersaoSAT(0.09); }),
            "VerificarVersaoSAT: SAT não suporta a versão [0,09]");
  Responder(status("x"));
  EXPECT_EQ(ErroDe([&] { sat.VerificarVersaoSAT(0); }),
            "VerificarVersaoSAT: Falha ao ler versão do SAT");
  // A status answer with a code other than 10000 fails version checking before any version is
  // read.
  Responder("1|10001|Código de ativação inválido||");
  EXPECT_EQ(ErroDe([&] { sat.VerificarVersaoSAT(0); }),
            "VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
}

// The Base64 log is decoded, split into lines and written to a file with CR LF after every line.
TEST_P(PdvSATFrameTest, ExtrairLogs) {
  Iniciar();
  sessoes = {1, 1, 1, 1, 1};
  Responder("1|15000|Transferência completa|||bGluaGEgMQpsaW5oYSAy");  // "linha 1\nlinha 2"
  std::string arquivo = (dir / "logs.txt").string();
  sat.ExtrairLogs(arquivo);
  EXPECT_EQ(testutil::read_file(arquivo), "linha 1\r\nlinha 2\r\n");
  std::vector<std::string> linhas{"antiga"};
  // A vector is replaced, not appended to, so "antiga" disappears.
  sat.ExtrairLogs(linhas);
  EXPECT_EQ(linhas, (Lines{"linha 1", "linha 2"}));

  // A stream holding more than the log is emptied first; it stays writable after it.
  std::stringstream stream("conteúdo anterior, mais longo que o log");
  sat.ExtrairLogs(stream);
  // A stream gets the lines joined by '\n' with no trailing newline, and its write position is
  // left at the end.
  EXPECT_EQ(stream.str(), "linha 1\nlinha 2");
  stream << "!";
  EXPECT_EQ(stream.str(), "linha 1\nlinha 2!");
  Responder("1|15001|Código de ativação inválido||");
  sat.ExtrairLogs(stream);
  EXPECT_EQ(stream.str(), "linha 1\nlinha 2!");  // no log in the answer: left as it was
  EXPECT_EQ(ErroDe([&] { sat.ExtrairLogs(std::string()); }),
            "Nome para Arquivo de Log não especificado");
}

// AssociarAssinatura sends the CNPJ with its punctuation removed. For example,
// "12.345.678/0001-95" is sent as "12345678000195".
TEST_P(PdvSATFrameTest, OtherCommandsPassTheirArguments) {
  Iniciar();
  sat.AssociarAssinatura("12.345.678/0001-95", "assinatura");
  EXPECT_EQ(Registro(), (Lines{"AssociarAssinatura", std::to_string(sat.numeroSessao()),
                               "12345678", "12345678000195"}));
  // An empty current activation code is replaced by the configured one, 12345678.
  sat.TrocarCodigoDeAtivacao("", 1, "novo");
  EXPECT_EQ(Registro()[2], "12345678");
  EXPECT_EQ(Registro()[3], "novo");
  sat.ConfigurarInterfaceDeRede();
  // The network configuration is sent as XML. Offset 38 is the length of `<?xml version="1.0"
  // encoding="UTF-8"?>`, so the config element follows that declaration directly.
  EXPECT_EQ(Registro()[3].find("<config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan>"),
            38u);
  // Unlike sale data, the cancellation XML is sent as given, with no declaration added.
  sat.CancelarUltimaVenda("CFe1", "<CFeCanc/>");
  EXPECT_EQ(Registro()[3], "<CFeCanc/>");
}

}  // namespace
}  // namespace tarvik::sat::testing
