// tarvik-tool sat, run as a process against the SAT emulator: with the library named on
// the command line, and with an installation's settings (its DudezeRuduz.ini and the
// ERP database that holds the activation code and the signature).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "base/base64.h"
#include "sat/emulador_fixture.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::sat::testing {
namespace {

using Palavras = std::vector<std::string>;

struct Execucao {
  int status;
  std::string out;  // stdout and stderr
};

// tarvik-tool sat `palavras`, in `pasta`, with `entrada` as its standard input.
Execucao Tool(const std::filesystem::path& pasta, Palavras palavras,
              const std::string& entrada = "") {
  // The SAT subcommand goes first. `palavras` is taken by value, so the caller's list is left
  // unchanged.
  palavras.insert(palavras.begin(), "sat");
  // Waits up to 120 seconds, with stderr merged into the output and `entrada` fed to stdin.
  testutil::CommandResult result =
      testutil::RunCommand(testutil::tool_binary(), palavras, pasta, std::chrono::seconds(120),
                           testutil::StandardError::kMerged, entrada);
  return {result.status, result.output};
}

bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

// The value of "nome: valor" in a text answer.
std::string Campo(const std::string& texto, const std::string& nome) {
  // The name is searched after a newline, so a field on the text's first line is never found and a
  // name ending another name does not match. For "x\nnCFe: 1\n", the search gives 1 and skipping
  // the newline, the name and ": " (4 + 3) gives 8, so the result is "1". With no newline after
  // the value, the rest of the text is taken.
  size_t at = texto.find("\n" + nome + ": ");
  if (at == std::string::npos) return "";
  at += nome.size() + 3;
  return texto.substr(at, texto.find('\n', at) - at);
}

// The library named on the command line, the emulator's test INI; the tool runs in the
// test's folder (its lock file goes there).
class SatToolTest : public ::testing::Test {
 protected:
  // The destructor clears SAT_EMULADOR_CONFIG, so the emulator's settings do not outlive this
  // test.
  SatToolTest() { ConfigurarEmulador(dir.path()); }
  ~SatToolTest() override { unsetenv("SAT_EMULADOR_CONFIG"); }
  Execucao Run(const Palavras& palavras, const std::string& entrada = "") {
    // The library path comes before the SAT command, as the tool expects.
    Palavras comando{lib};
    comando.insert(comando.end(), palavras.begin(), palavras.end());
    return Tool(dir.path(), comando, entrada);
  }
  testutil::TempDir dir;
  const std::string lib = SAT_EMULADOR_LIB;
  // Ends in a newline, as a line read from standard input.
  const std::string codigo = std::string(kCodigoAtivacao) + "\n";
};

TEST_F(SatToolTest, QueryAndTheStatusTwentyThreeFieldsByName) {
  Execucao run = Run({"ConsultarSAT"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Contem(run.out, "codigoDeRetorno: 8000 - SAT em operação.")) << run.out;

  run = Run({"ConsultarStatusOperacional", "--ativacao", "-"}, codigo);
  EXPECT_EQ(run.status, 0) << run.out;
  const char* const nomes[] = {
      "NSERIE",    "TIPO_LAN",  "LAN_IP",       "LAN_MAC",         "LAN_MASK",       "LAN_GW",
      "LAN_DNS_1", "LAN_DNS_2", "STATUS_LAN",   "NIVEL_BATERIA",   "MT_TOTAL",       "MT_USADA",
      "DH_ATUAL",  "VER_SB",    "VER_LAYOUT",   "ULTIMO_CF-E-SAT", "LISTA_INICIAL",  "LISTA_FINAL",
      "DH_CFe",    "DH_ULTIMA", "CERT_EMISSAO", "CERT_VENCIMENTO", "ESTADO_OPERACAO"};
  // Each field must be found after the previous one. The comparison is strict, so the first field
  // cannot sit at position 0.
  size_t anterior = 0;
  for (const char* nome : nomes) {
    const size_t at = run.out.find(std::string("\n") + nome + ": ");
    ASSERT_NE(at, std::string::npos) << nome << "\n" << run.out;
    EXPECT_GT(at, anterior) << nome << " out of the layout's order";
    anterior = at;
  }
  EXPECT_EQ(Campo(run.out, "NSERIE"), "900000001");
  EXPECT_EQ(Campo(run.out, "TIPO_LAN"), "DHCP");
  EXPECT_EQ(Campo(run.out, "VER_LAYOUT"), "0.08");
  EXPECT_EQ(Campo(run.out, "ESTADO_OPERACAO"), "DESBLOQUEADO");
  // A readable day/month/four-digit-year date and time, checked on both date fields.
  const std::regex data_legivel("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d");
  EXPECT_TRUE(std::regex_match(Campo(run.out, "DH_ATUAL"), data_legivel)) << run.out;
  EXPECT_TRUE(std::regex_match(Campo(run.out, "CERT_VENCIMENTO"), data_legivel)) << run.out;

  // A wrong code reaches the device, which refuses it with 10001, and the tool exits with 1.
  run = Run({"ConsultarStatusOperacional", "--ativacao", "-"}, "errado00\n");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Contem(run.out, "codigoDeRetorno: 10001 - Código de ativação inválido.")) << run.out;
}

TEST_F(SatToolTest, SaleThenSessionQueryAndLogs) {
  testutil::write_file(dir / "venda.xml", VendaDeTeste(3));
  const std::string log = (dir / "PdvSAT.log").string();
  Execucao run = Run({"EnviarDadosVenda", "venda.xml", "--ativacao", "-", "--log", log}, codigo);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Contem(run.out, "codigoDeRetorno: 6000")) << run.out;
  // The key's first two digits are the cUF, 35, of the emulator's INI.
  EXPECT_EQ(Campo(run.out, "chave").substr(0, 2), "35") << run.out;
  // This is the first coupon in this test's emulator state, so it is number 1.
  EXPECT_EQ(Campo(run.out, "nCFe"), "1") << run.out;
  EXPECT_TRUE(Contem(testutil::read_file(log), "  Inicio do Envio\r\n"));

  const std::string sessao = Campo(run.out, "numeroSessao");
  run = Run({"ConsultarNumeroSessao", sessao, "--ativacao", "-"}, codigo);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Contem(run.out, "codigoDeRetorno: 6000")) << run.out;

  // Session 1 was never used here, so the device answers 11003 and the tool exits with 1.
  run = Run({"ConsultarNumeroSessao", "1", "--ativacao", "-"}, codigo);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Contem(run.out, "codigoDeRetorno: 11003")) << run.out;

  // The relative name lands in the test folder, where the tool runs.
  run = Run({"ExtrairLogs", "logs.txt", "--ativacao", "-"}, codigo);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Campo(run.out, "arquivo"), "logs.txt") << run.out;
  EXPECT_TRUE(Contem(testutil::read_file(dir / "logs.txt"), "EnviarDadosVenda"));
}

TEST_F(SatToolTest, UsageAndInputErrors) {
  struct Caso {
    Palavras palavras;
    std::string entrada;
    int status;
    std::string saida;  // a part of the output
  };
  // Nothing is ever written at this path.
  const std::string ausente = (dir / "SAT.DLL").string();
  const Caso casos[] = {
      {{}, "", 2, "uso: tarvik-tool sat"},
      {{"Desconhecido"}, "", 2, "comando do SAT desconhecido: Desconhecido"},
      {{"ConsultarNumeroSessao", "abc"}, "", 2, "uso: tarvik-tool sat ConsultarNumeroSessao"},
      {{"EnviarDadosVenda"}, "", 2, "uso: tarvik-tool sat EnviarDadosVenda VENDA.xml"},
      {{"AtivarSAT", "4", "61099008000141", "35"}, "", 2, "SUBCOMANDO CNPJ CUF"},
      {{"TrocarCodigoDeAtivacao", "3"}, "", 2, "OPCAO"},
      {{"ConsultarSAT", "--ativacao"}, "", 2, "uso:"},
      {{"ConsultarSAT", "--desconhecida"}, "", 2, "uso:"},
      // The code is never taken from the command line, nor repeated.
      {{"ConsultarSAT", "--ativacao", "segredo-na-linha"}, "", 2, "--ativacao - o lê da entrada"},
      {{"ConsultarSAT", "--ativacao", "-"},
       "",
       1,
       "a entrada padrão não trouxe o código de ativação"},
      {{"TrocarCodigoDeAtivacao", "1", "--ativacao", "-"},
       codigo + "novo-codigo\noutro-codigo\n",
       1,
       "o novo código de ativação e a sua confirmação diferem"},
      {{"EnviarDadosVenda", "nao-existe.xml"}, "", 1, "nao-existe.xml"},
  };
  // Every case must stop before the device: no codigoDeRetorno is printed. Usage errors exit with
  // 2, bad input with 1, and the code given on the command line is never echoed.
  for (const Caso& c : casos) {
    const Execucao run = Run(c.palavras, c.entrada);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_TRUE(Contem(run.out, c.saida)) << run.out;
    EXPECT_FALSE(Contem(run.out, "segredo-na-linha")) << run.out;
    EXPECT_FALSE(Contem(run.out, "codigoDeRetorno")) << "the device was asked:\n" << run.out;
  }
  // Called through Tool, not Run, because Run always puts the emulator library first.
  const Execucao run = Tool(dir.path(), {ausente, "ConsultarSAT"});
  EXPECT_EQ(run.status, 1);
  // The whole output is this one line, so nothing was asked of the device.
  EXPECT_EQ(run.out, "erro: Arquivo não encontrado: " + ausente + "\n");
}

// The activation code and a new one, given on standard input, never appear in the
// tool's output nor in the SAT log, whatever the command and the output's form.
TEST_F(SatToolTest, TheActivationCodeIsNeverShownNorLogged) {
  // Distinctive values, so that any leak shows up in a plain substring search.
  const std::string segredo = "Sigilo-Ativacao-7391", novo = "Sigilo-Novo-4826";
  std::string ini = testutil::read_file(dir / "sat-emulador.ini");
  // The emulator then accepts only `segredo` as its code.
  ini = std::regex_replace(ini, std::regex("CodigoAtivacao=\\w+"), "CodigoAtivacao=" + segredo);
  testutil::write_file(dir / "sat-emulador.ini", ini);
  testutil::write_file(dir / "venda.xml", VendaDeTeste(2));
  const std::string log = (dir / "PdvSAT.log").string();
  const std::string entrada = segredo + "\n";
  const Palavras comandos[] = {
      {"ConsultarStatusOperacional"},
      {"ConsultarStatusOperacional", "--json"},
      {"EnviarDadosVenda", "venda.xml", "--json"},
      {"TesteFimAFim", "venda.xml"},
      {"ExtrairLogs", "logs.txt", "--json"},
      {"BloquearSAT"},
      {"DesbloquearSAT", "--json"},
      {"TrocarCodigoDeAtivacao", "1"},
  };
  for (Palavras palavras : comandos) {
    palavras.insert(palavras.end(), {"--ativacao", "-", "--log", log});
    const bool troca = palavras[0] == "TrocarCodigoDeAtivacao";
    // TrocarCodigoDeAtivacao reads three lines: the current code, the new one and its
    // confirmation.
    const Execucao run = Run(palavras, troca ? entrada + novo + "\n" + novo + "\n" : entrada);
    // Every command must succeed, so the leak checks cover the paths that print full answers.
    EXPECT_EQ(run.status, 0) << palavras[0] << "\n" << run.out;
    EXPECT_FALSE(Contem(run.out, segredo)) << run.out;
    EXPECT_FALSE(Contem(run.out, novo)) << run.out;
  }
  const std::string registro = testutil::read_file(log);
  // Proves the log was written, so the absence checks below are not empty.
  EXPECT_TRUE(Contem(registro, "Comando: ConsultarStatusOperacional")) << registro;
  EXPECT_FALSE(Contem(registro, segredo));
  EXPECT_FALSE(Contem(registro, novo));
}

// The installation's settings as the service reads them: its DudezeRuduz.ini (the
// emulator through the worker process) and the ERP database of the test Firebird
// server (the activation code and the signature of the parameter row).
class SatToolInstalacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    instalacao = std::make_unique<testutil::Instalacao>();
  }

  // The tool with --ini and --json; the parsed answer, or null when the output is none.
  nlohmann::json Json(Palavras palavras, const std::string& entrada, Execucao& run) {
    // The settings come from the installation folder, and the answer is asked as JSON.
    palavras.insert(palavras.end(), {"--ini", instalacao->Pasta().string(), "--json"});
    run = Tool(pasta.path(), palavras, entrada);
    // Collected for the final check that no code was ever printed.
    saidas += run.out;
    // With exceptions off, output that is not JSON parses to a discarded value, which fails the
    // caller's is_object check.
    return nlohmann::json::parse(run.out, nullptr, false);
  }

  std::unique_ptr<testutil::Instalacao> instalacao;
  testutil::TempDir pasta;  // the files given to the device, and where the tool runs
  std::string saidas;       // everything the tool printed
};

// A sale input for the seed's company and the emulated device of its shop.
std::string VendaDaLoja() {
  std::string venda = VendaDeTeste(2);
  const std::pair<std::string, std::string> trocas[] = {
      {kCNPJSoftwareHouse, "16716114000172"},
      {kAssinaturaAC, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"},
      {kCNPJEmitente, "61099008000141"},
      {kIEEmitente, "111111110110"}};
  // Replaces the first occurrence of each test constant with the seeded company's value.
  for (const auto& [de, para] : trocas) venda.replace(venda.find(de), de.size(), para);
  return venda;
}

TEST_F(SatToolInstalacaoTest, EveryCommandAgainstTheEmulator) {
  testutil::write_file(pasta / "venda.xml", VendaDaLoja());
  testutil::write_file(pasta / "certificado.pem",
                       "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  testutil::write_file(pasta / "rede.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE"
                       "</tipoInter><tipoLan>DHCP</tipoLan></config>");
  const std::string novo = "NovoCodigo-2026";
  struct Caso {
    Palavras palavras;
    std::string entrada;
    int codigo;         // codigoDeRetorno
    std::string campo;  // a member the answer carries beyond the shared ones
  };
  // In the device's order: the block holds until it is lifted.
  const Caso casos[] = {
      {{"ConsultarSAT"}, "", 8000, ""},
      {{"ConsultarStatusOperacional"}, "", 10000, "ESTADO_OPERACAO"},
      {{"AtivarSAT", "1", "61.099.008/0001-41", "35"}, "", 4000, ""},
      {{"AtivarSAT", "1", "11222333000181", "35"}, "", 4002, ""},
      {{"ComunicarCertificadoICPBRASIL", "certificado.pem"}, "", 5000, ""},
      {{"AssociarAssinatura", "1671611400017261099008000141"}, "", 13000, ""},
      {{"AssociarAssinatura", "1671611400017211222333000181"}, "", 13002, ""},
      {{"ConfigurarInterfaceDeRede", "rede.xml"}, "", 12000, ""},
      {{"AtualizarSoftwareSAT"}, "", 14000, ""},
      {{"TesteFimAFim", "venda.xml"}, "", 9000, "chave"},
      {{"EnviarDadosVenda", "venda.xml"}, "", 6000, "chave"},
      {{"ConsultarUltimaSessaoFiscal"}, "", 6000, "chave"},
      {{"BloquearSAT"}, "", 16000, ""},
      {{"EnviarDadosVenda", "venda.xml"}, "", 6006, ""},
      {{"ConsultarStatusOperacional"}, "", 10000, "ESTADO_OPERACAO"},
      {{"DesbloquearSAT"}, "", 17000, ""},
      {{"TrocarCodigoDeAtivacao", "1"}, novo + "\n" + novo + "\n", 18000, ""},
      {{"TrocarCodigoDeAtivacao", "2"}, "errado99\n" + novo + "\n" + novo + "\n", 18002, ""},
      {{"ExtrairLogs", (pasta / "logs.txt").string()}, "", 15000, "arquivo"},
  };
  // Keeps the successful sale's answer for the session query and the cancellation below.
  nlohmann::json venda;
  for (const Caso& c : casos) {
    Execucao run;
    const nlohmann::json r = Json(c.palavras, c.entrada, run);
    ASSERT_TRUE(r.is_object()) << c.palavras[0] << "\n" << run.out;
    EXPECT_EQ(r["comando"], c.palavras[0]);
    EXPECT_EQ(r["codigoDeRetorno"], c.codigo) << run.out;
    // A code that is a multiple of 1000 means success. For example, 6000 gives success and exit
    // status 0, while 6006 (the sale refused while blocked) gives failure and 1.
    const bool sucesso = c.codigo % 1000 == 0;
    EXPECT_EQ(r["sucesso"], sucesso) << run.out;
    EXPECT_EQ(run.status, sucesso ? 0 : 1) << run.out;
    EXPECT_FALSE(r["mensagemCodigoDeRetorno"].get<std::string>().empty()) << run.out;
    if (!c.campo.empty()) {
      EXPECT_FALSE(r[c.campo].get<std::string>().empty()) << run.out;
    }
    // Only the 6000 sale is kept, not the one refused during the block.
    if (c.codigo == 6000 && c.palavras[0] == "EnviarDadosVenda") venda = r;
  }
  // The logs were extracted after BloquearSAT, so they record it.
  EXPECT_TRUE(Contem(testutil::read_file(pasta / "logs.txt"), "BloquearSAT"));

  // The sale's session, asked again, and the cancellation of its coupon (the last one).
  Execucao run;
  // Asks for the kept sale's session number again. The device must return the same key.
  nlohmann::json r =
      Json({"ConsultarNumeroSessao", std::to_string(venda["numeroSessao"].get<int>())}, "", run);
  EXPECT_EQ(r["codigoDeRetorno"], 6000) << run.out;
  EXPECT_EQ(r["chave"], venda["chave"]) << run.out;
  // The seventh answer field, decoded from Base64, becomes the coupon file that
  // CancelarUltimaVenda takes.
  const std::optional<std::string> cupom =
      base::Base64Decode(venda["campos"][6].get<std::string>());
  ASSERT_TRUE(cupom);
  testutil::write_file(pasta / "cupom.xml", *cupom);
  r = Json({"CancelarUltimaVenda", "cupom.xml"}, "", run);
  EXPECT_EQ(r["codigoDeRetorno"], 7000) << run.out;
  // The cancelled key is the sale's key prefixed with "CFe".
  EXPECT_EQ(r["chCanc"], "CFe" + venda["chave"].get<std::string>()) << run.out;
  EXPECT_EQ(run.status, 0);

  // The installation's code (the parameter row's) and the new one: nowhere.
  const std::string registro = testutil::read_file(instalacao->Pasta() / "PdvSAT.log");
  EXPECT_TRUE(Contem(registro, "Comando: ConsultarStatusOperacional")) << registro;
  // Neither the parameter row's code nor the new one may appear in any output or in the
  // installation's log.
  for (const std::string& segredo : {std::string("12345678"), novo}) {
    EXPECT_FALSE(Contem(saidas, segredo)) << segredo;
    EXPECT_FALSE(Contem(registro, segredo)) << segredo;
  }
}

TEST_F(SatToolInstalacaoTest, WithoutTheInstallationsDatabaseTheCodeComesFromInput) {
  const std::filesystem::path ini = instalacao->Pasta() / "DudezeRuduz.ini";
  std::string texto = testutil::read_file(ini);
  // The database path now names a file that does not exist, so the code cannot be read from it.
  texto = std::regex_replace(texto, std::regex("Database=[^\r\n]*"), "Database=/nao/existe.fdb");
  testutil::write_file(ini, texto);
  Execucao run;
  // ConsultarSAT takes no code: the database is not needed.
  EXPECT_EQ(Json({"ConsultarSAT"}, "", run)["codigoDeRetorno"], 8000) << run.out;
  // Without --ativacao, the tool fails before the device and points to that option.
  Json({"ConsultarStatusOperacional"}, "", run);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Contem(run.out, "--ativacao - lê o código da entrada padrão")) << run.out;
  EXPECT_FALSE(Contem(run.out, "codigoDeRetorno")) << run.out;
  // With the code on standard input, the same command reaches the emulator.
  const nlohmann::json r =
      Json({"ConsultarStatusOperacional", "--ativacao", "-"}, "12345678\n", run);
  EXPECT_EQ(r["codigoDeRetorno"], 10000) << run.out;
  EXPECT_EQ(r["NSERIE"], "900000001") << run.out;
}

}  // namespace
}  // namespace tarvik::sat::testing
