// After an NFC-e is authorized through the tool (nfce gerar + nfce enviar): its cancellation
// through the authority client, and tarvik-tool nfce inutilizar of a free range and of a
// range holding the authorized number, all against the stand-in over mutual TLS, in an
// installation folder with blanks and accents.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "base/date_time.h"
#include "base/ini_file.h"
#include "cfe/validador_schema.h"
#include "journal/diario.h"
#include "model/config_nfce.h"
#include "nfe/cliente_autoridade.h"
#include "nfe/evento_cancelamento.h"
#include "testutil/autorizador_nfce.h"
#include "testutil/instalacao_nfce.h"
#include "testutil/process.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {
namespace {

namespace fs = std::filesystem;

class NfceCancelarInutilizarTest : public VendaFixture {
 protected:
  // tarvik-tool with `args`, standard output and error merged.
  testutil::CommandResult Tool(const std::vector<std::string>& args) {
    return testutil::RunCommand(testutil::tool_binary(), args, dir.path(),
                                std::chrono::seconds(120), testutil::StandardError::kMerged);
  }
  void Validar(const std::string& xml, const char* xsd) {
    const cfe::ResultadoValidacao r =
        cfe::ValidarSchema(xml, (testutil::data_dir() / "nfe/xsd/derived" / xsd).string());
    EXPECT_TRUE(r.valido) << (r.mensagens.empty() ? "" : r.mensagens.front()) << "\n" << xml;
  }
};

TEST_F(NfceCancelarInutilizarTest, CancelsTheAuthorizedNoteAndVoidsFreeNumbersOnly) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/procInutNFe_v4.00.xsd");
  TARVIK_REQUIRE(fs::exists("/usr/bin/xmlsec1"), "xmlsec1");
  testutil::AutorizadorNfce autorizador(9480);
  ASSERT_TRUE(autorizador.ativo());
  CriarEmpresaDoCertificado();
  const fs::path instalacao = dir / "Instalação Loja 2";
  PrepararInstalacaoNfce(instalacao, dir / "IBPTax", autorizador, 41);

  // Note 41, authorized.
  testutil::CommandResult gerar = Tool({"nfce", "gerar", "152", "--ini", instalacao.string()});
  ASSERT_EQ(gerar.status, 0) << gerar.output;
  const std::string nota = gerar.output.substr(gerar.output.find("<?xml"));
  ASSERT_EQ(testutil::CampoXml(nota, "nNF"), "41");
  const fs::path arquivo = dir / "nota 41.xml";
  testutil::write_file(arquivo, nota);
  testutil::CommandResult enviar =
      Tool({"nfce", "enviar", arquivo.string(), "--ini", instalacao.string()});
  ASSERT_EQ(enviar.status, 0) << enviar.output;
  const std::string chave = nota.substr(nota.find("Id=\"NFe") + 7, 44);
  std::smatch protocolo;
  ASSERT_TRUE(std::regex_search(enviar.output, protocolo, std::regex("nProt: ([0-9]{15})")))
      << enviar.output;

  // Cancelled through the client, with the installation's settings.
  model::TConfigNfce config =
      model::LerConfigNfce(base::IniFile::LoadOrEmpty(instalacao / "DudezeRuduz.ini"));
  model::AncorarCaminhos(config, instalacao);
  nfe::TClienteAutoridade cliente(config);
  nfe::TEventoCancelamento evento;
  evento.cOrgao = 35;
  evento.tpAmb = 2;
  evento.CNPJ = testutil::AutorizadorNfce::kCnpj;
  evento.chNFe = chave;
  evento.nProt = protocolo[1];
  evento.xJust = "Cliente desistiu da compra";
  evento.dhEvento.valor = base::Now();
  evento.dhEvento.fusoMinutos = base::UtcOffsetMinutesNow();
  auto cancelamento = cliente.Cancelar(evento);
  ASSERT_TRUE(cancelamento.Ok()) << cancelamento.erro;
  const nfe::TRetEnvEvento& ret = cancelamento.retorno.ret;
  EXPECT_EQ(ret.cStat, 128);
  ASSERT_TRUE(ret.retEvento);
  EXPECT_EQ(ret.retEvento->cStat, 135) << ret.retEvento->xMotivo;
  EXPECT_EQ(ret.retEvento->chNFe, chave);
  EXPECT_EQ(ret.retEvento->nProt.size(), 15u);
  const std::string& proc = cancelamento.retorno.procEventoNFe;
  ASSERT_FALSE(proc.empty());
  EXPECT_TRUE(proc.ends_with(ret.retEvento->texto + "</procEventoNFe>"));
  Validar(proc, "procEventoCancNFe_v1.00.xsd");
  testutil::CommandResult assinatura = testutil::VerificarAssinatura(proc, "infEvento");
  EXPECT_EQ(assinatura.status, 0) << assinatura.output;

  auto consulta = cliente.Consultar(chave);
  ASSERT_TRUE(consulta.Ok()) << consulta.erro;
  EXPECT_EQ(consulta.retorno.cStat, 101);

  // Once is all: the same event again is refused and gives nothing to keep.
  auto de_novo = cliente.Cancelar(evento);
  ASSERT_TRUE(de_novo.Ok()) << de_novo.erro;
  ASSERT_TRUE(de_novo.retorno.ret.retEvento);
  EXPECT_FALSE(de_novo.retorno.ret.Registrado());
  EXPECT_NE(de_novo.retorno.ret.retEvento->cStat, 135);
  EXPECT_TRUE(de_novo.retorno.procEventoNFe.empty());

  // A free range: voided, kept, and never issued.
  testutil::CommandResult livre =
      Tool({"nfce", "inutilizar", "1", "42", "45", "Numeros pulados por falha no caixa", "--ini",
            instalacao.string()});
  ASSERT_EQ(livre.status, 0) << livre.output;
  EXPECT_TRUE(std::regex_search(livre.output,
                                std::regex("cStat: 102\nxMotivo: [^\n]+\nnProt: [0-9]{15}\n")))
      << livre.output;
  const std::string ano = std::to_string(base::DecodeDate(base::Now()).year % 100);
  const fs::path guardado =
      instalacao / "Inutilizacoes" /
      ("ID35" + ano + testutil::AutorizadorNfce::kCnpj + "65001000000042000000045-procInutNFe.xml");
  ASSERT_TRUE(fs::exists(guardado)) << livre.output;
  const std::string inut = testutil::read_file(guardado);
  Validar(inut, "procInutNFe_v4.00.xsd");
  EXPECT_EQ(testutil::CampoXml(inut, "cStat"), "102");
  EXPECT_EQ(testutil::VerificarAssinatura(inut, "infInut").status, 0);

  // A range holding the authorized (now cancelled) note: refused, nothing kept.
  testutil::CommandResult usado =
      Tool({"nfce", "inutilizar", "1", "40", "41", "Numeros pulados por falha no caixa", "--ini",
            instalacao.string()});
  EXPECT_EQ(usado.status, 1) << usado.output;
  EXPECT_NE(usado.output.find("cStat: 241\n"), std::string::npos) << usado.output;
  EXPECT_EQ(usado.output.find("procInutNFe"), std::string::npos) << usado.output;
  EXPECT_FALSE(fs::exists(instalacao / "Inutilizacoes" /
                          ("ID35" + ano + testutil::AutorizadorNfce::kCnpj +
                           "65001000000040000000041-procInutNFe.xml")));

  // The journal's next number is past the voided range, as the next preview shows.
  journal::TDiario diario(instalacao / "TarvikDiario.db");
  EXPECT_EQ(diario.NumeroNfcePrevisto(1, 41), 46);
  testutil::CommandResult seguinte = Tool({"nfce", "gerar", "152", "--ini", instalacao.string()});
  ASSERT_EQ(seguinte.status, 0) << seguinte.output;
  EXPECT_EQ(testutil::CampoXml(seguinte.output, "nNF"), "46");
}

TEST_F(NfceCancelarInutilizarTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
  struct Caso {
    std::vector<std::string> args;
    int status;
    const char* texto;
  } casos[] = {
      {{"nfce", "inutilizar", "1", "5", "9"}, 2, "uso: tarvik-tool nfce"},
      {{"nfce", "inutilizar", "um", "5", "9", "Numeros pulados no caixa"}, 2, "uso:"},
      {{"nfce", "inutilizar", "1", "9", "5", "Numeros pulados no caixa"},
       1,
       "faixa de numeração inválida: 9 a 5"},
      {{"nfce", "inutilizar", "1", "5", "9", "Curta demais"},
       1,
       "justificativa da inutilização deve ter de 15 a 255 caracteres"},
  };
  for (Caso& caso : casos) {
    caso.args.insert(caso.args.end(), {"--ini", dir.path().string()});
    testutil::CommandResult r = Tool(caso.args);
    EXPECT_EQ(r.status, caso.status) << r.output;
    EXPECT_NE(r.output.find(caso.texto), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(dir / "Inutilizacoes"));
}

TEST_F(NfceCancelarInutilizarTest, WithoutAnAnswerNothingIsKeptAndPerhapsVoidedIsNotIssued) {
  TARVIK_REQUIRE_DATA("nfe/xsd/derived/inutNFe_v4.00.xsd");
  // A port of its own: while its port is closed, no other test's stand-in may take it.
  testutil::AutorizadorNfce autorizador(9485);
  ASSERT_TRUE(autorizador.ativo());
  CriarEmpresaDoCertificado();
  const fs::path instalacao = dir / "Instalação Loja 4";
  PrepararInstalacaoNfce(instalacao, dir / "IBPTax", autorizador, 41);
  const std::vector<std::string> inutilizar = {
      "nfce",  "inutilizar",       "1", "50", "52", "Numeros pulados por falha no caixa",
      "--ini", instalacao.string()};
  auto proximo = [&] {
    return journal::TDiario(instalacao / "TarvikDiario.db").NumeroNfcePrevisto(1, 41);
  };
  auto esperar_ini = [] {  // it reads its INI on every request, and every 200 ms
    std::this_thread::sleep_for(std::chrono::seconds(1));
  };

  // Not sent: nothing changes.
  autorizador.Set("Falhas", "ForaDoAr", "recusar");
  esperar_ini();
  testutil::CommandResult fora = Tool(inutilizar);
  EXPECT_EQ(fora.status, 1) << fora.output;
  EXPECT_NE(fora.output.find("não enviada: "), std::string::npos) << fora.output;
  EXPECT_EQ(proximo(), 41);
  autorizador.Set("Falhas", "ForaDoAr", "");
  esperar_ini();

  // Voided, the answer lost: nothing to keep, but the numbers are never issued.
  autorizador.Set("Falhas", "DescartarResposta", "1");
  testutil::CommandResult perdida = Tool(inutilizar);
  EXPECT_EQ(perdida.status, 1) << perdida.output;
  EXPECT_NE(perdida.output.find("resultado desconhecido: "), std::string::npos) << perdida.output;
  EXPECT_EQ(proximo(), 53);
  EXPECT_FALSE(fs::exists(instalacao / "Inutilizacoes"));

  // Run again: already voided (256), refused; the journal stays past the range.
  autorizador.Set("Falhas", "DescartarResposta", "0");
  testutil::CommandResult de_novo = Tool(inutilizar);
  EXPECT_EQ(de_novo.status, 1) << de_novo.output;
  EXPECT_NE(de_novo.output.find("cStat: 256\n"), std::string::npos) << de_novo.output;
  EXPECT_EQ(proximo(), 53);
}

}  // namespace
}  // namespace tarvik::model::testing
