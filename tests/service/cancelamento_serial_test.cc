// POST /Sat/Cancelamento on the real service binary, installed in a folder of its own,
// against the Firebird server and the SAT emulator loaded through the real binding: the
// device's last coupon cancelled once, within 30 minutes, journaled like an issue.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "cfe/cfe.h"
#include "cfe/validador_schema.h"
#include "journal/diario.h"
#include "sat/cfe_canc.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/process.h"
#include "testutil/receipt_probe.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

using journal::EstadoEmissao;
using journal::TipoEmissao;
using testutil::CopiarVenda152;
using testutil::LerVenda;

constexpr char kDeclaracao[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class CancelamentoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    instalacao = std::make_unique<testutil::Instalacao>();
  }

  std::pair<int, std::string> Post(const char* rota, int codmov) {
    httplib::Result result =
        instalacao->Post(rota, R"({"codmov": )" + std::to_string(codmov) + R"(, "empresa": "1"})");
    if (!result) return {0, "sem resposta: " + httplib::to_string(result.error())};
    return {result->status, result->body};
  }
  std::pair<int, std::string> Emitir(int codmov) { return Post("/Sat", codmov); }
  std::pair<int, std::string> Cancelar(int codmov) { return Post("/Sat/Cancelamento", codmov); }

  // An issued sale's key; the test stops when the sale is not issued.
  std::string EmitirVenda(int codmov) {
    CopiarVenda152(codmov);
    auto [status, corpo] = Emitir(codmov);
    EXPECT_EQ(status, 201) << corpo;
    return LerVenda(codmov).SAT_CHAVE;
  }

  // The journal's cancellation entries of sale `codmov`.
  std::vector<journal::TEmissao> Cancelamentos(int codmov) {
    std::vector<journal::TEmissao> lista;
    for (const journal::TEmissao& e : journal::TDiario(instalacao->ArquivoDiario()).Listar(1000))
      if (e.Codmov == codmov && e.Tipo == TipoEmissao::Cancelamento) lista.push_back(e);
    return lista;
  }

  // The emulated device's clock `minutos` off this computer's ([Equipamento]
  // AjusteRelogio), its faults cleared.
  void RelogioDoEmulador(int minutos) {
    instalacao->FalhasDoEmulador({});
    const std::filesystem::path ini = instalacao->Raiz() / "sat-emulador.ini";
    testutil::write_file(
        ini, std::regex_replace(testutil::read_file(ini), std::regex("\\[Equipamento\\]\n"),
                                "[Equipamento]\nAjusteRelogio=" + std::to_string(minutos) + "\n"));
  }

  std::filesystem::path ArquivoCancelamento(const std::string& chave) {
    return instalacao->Pasta() / "Cancelamentos" / ("ADC" + chave + ".xml");
  }

  std::unique_ptr<testutil::Instalacao> instalacao;
};

TEST_F(CancelamentoTest, TheLastCouponIsCancelledRecordedSavedAndItsReceiptReads) {
  TARVIK_REQUIRE_DATA("xsd/deanchored/CfeCancelamento_0006ER2114_V1.1.xsd");
  instalacao->Iniciar();
  const std::string chave = EmitirVenda(6501);
  ASSERT_EQ(chave.size(), 44u);
  const int emitidos = instalacao->CuponsEmitidos();

  // The input the service sends, built from the recorded coupon: the official schema's,
  // plus the buyer's document as the coupon has it, which that schema leaves out (the
  // device's layout table asks for it, the same as the cancelled coupon's).
  cfe::TCFe cupom;
  cupom.LoadFromFile((instalacao->PastaVendas() / ("AD" + chave + ".xml")).string());
  ASSERT_EQ(cupom.Dest.CNPJCPF.size(), 11u);
  EXPECT_NE(sat::TCFeCanc::DadosCancelamento(cupom).find("<dest><CPF>" + cupom.Dest.CNPJCPF +
                                                         "</CPF></dest>"),
            std::string::npos);
  cupom.Dest.CNPJCPF.clear();
  const cfe::ResultadoValidacao entrada =
      cfe::ValidarSchema(sat::TCFeCanc::DadosCancelamento(cupom),
                         (testutil::data_dir() / "xsd/deanchored/cancelamento_0008.xsd").string());
  EXPECT_TRUE(entrada.valido) << testing::PrintToString(entrada.mensagens);

  auto [status, corpo] = Cancelar(6501);
  ASSERT_EQ(status, 201) << corpo << instalacao->Console();
  EXPECT_EQ(corpo, R"({"Status":"Cancelado","Codmov":"6501","Codemp":"1"})");
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos + 1);  // the cancellation's own number

  const testutil::LinhaVenda linha = LerVenda(6501);
  EXPECT_EQ(linha.SAT_STATUS, "CANCELADA");
  EXPECT_EQ(linha.SAT_CHAVE, chave);
  const std::vector<journal::TEmissao> entradas = Cancelamentos(6501);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Registrada);
  const std::string chave_canc = entradas[0].Chave;
  ASSERT_EQ(chave_canc.size(), 44u);
  EXPECT_NE(chave_canc, chave);

  // The cancellation coupon as the device returned it, saved and schema-valid.
  const std::filesystem::path arquivo = ArquivoCancelamento(chave_canc);
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  const std::string salvo = testutil::read_file(arquivo);
  ASSERT_TRUE(salvo.starts_with(kDeclaracao)) << salvo.substr(0, 80);
  EXPECT_NE(salvo.find("chCanc=\"CFe" + chave + "\""), std::string::npos);
  // The full cancellation's schema is that of the lot the device sends to the authority.
  const cfe::ResultadoValidacao valido = cfe::ValidarSchema(
      "<cancCFe versao=\"0.06\"><tpAmb>2</tpAmb><idLote>1</idLote><LoteCFeCanc>" +
          salvo.substr(std::string_view(kDeclaracao).size()) +
          "</LoteCFeCanc><cUF>35</cUF><nSeg>1</nSeg><dhEnvio>20261216000000</dhEnvio>"
          "<nserieSAT>900000001</nserieSAT></cancCFe>",
      (testutil::data_dir() / "xsd/deanchored/CfeCancelamento_0006ER2114_V1.1.xsd").string());
  EXPECT_TRUE(valido.valido) << testing::PrintToString(valido.mensagens);

  // Its receipt as the tool renders it: both keys' bars and QR codes read back.
  const std::filesystem::path png = instalacao->Raiz() / "cancelamento.png";
  const testutil::CommandResult extrato = testutil::RunCommand(
      testutil::tool_binary(), {"extrato", arquivo.string(), "--png", png.string()},
      instalacao->Pasta());
  ASSERT_EQ(extrato.status, 0) << extrato.output;
  const std::set<std::string> simbolos = testutil::DecodeSymbols(png);
  for (const std::string& k : {chave, chave_canc}) {
    EXPECT_TRUE(simbolos.contains("CODE-128:" + k.substr(0, 22))) << k;
    EXPECT_TRUE(simbolos.contains("CODE-128:" + k.substr(22))) << k;
    EXPECT_TRUE(
        std::any_of(simbolos.begin(), simbolos.end(),
                    [&](const std::string& s) { return s.starts_with("QR-Code:" + k + "|"); }))
        << k << " " << testing::PrintToString(simbolos);
  }

  // Without the cancelled coupon's file, the cancellation says all but that coupon's QR
  // code signature.
  const std::filesystem::path sozinho = instalacao->Raiz() / "sozinho";
  std::filesystem::create_directories(sozinho);
  std::filesystem::copy_file(arquivo, sozinho / arquivo.filename());
  ASSERT_EQ(testutil::RunCommand(testutil::tool_binary(),
                                 {"extrato", (sozinho / arquivo.filename()).string(), "--png",
                                  (sozinho / "c.png").string()},
                                 sozinho)
                .status,
            0);
  const std::set<std::string> so_canc = testutil::DecodeSymbols(sozinho / "c.png");
  EXPECT_TRUE(so_canc.contains("CODE-128:" + chave.substr(22)));
  EXPECT_EQ(std::count_if(so_canc.begin(), so_canc.end(),
                          [](const std::string& s) { return s.starts_with("QR-Code:"); }),
            1);

  // Twice: refused before the device. The sale is not issued again either.
  std::tie(status, corpo) = Cancelar(6501);
  EXPECT_EQ(status, 400);
  EXPECT_NE(corpo.find("já está cancelado"), std::string::npos) << corpo;
  EXPECT_EQ(Cancelamentos(6501).size(), 1u);
  EXPECT_EQ(Emitir(6501).first, 201);
  EXPECT_EQ(LerVenda(6501).SAT_STATUS, "CANCELADA");
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos + 1);

  // The journal shows the cancellation as it shows sales.
  const testutil::CommandResult diario =
      testutil::RunCommand(testutil::tool_binary(), {"diario"}, instalacao->Pasta());
  EXPECT_EQ(diario.status, 0) << diario.output;
  EXPECT_NE(diario.output.find("\tregistrada\t6501\t1\t"), std::string::npos) << diario.output;
  EXPECT_NE(diario.output.find("\t" + chave_canc + "\t\tcancelamento\t"), std::string::npos)
      << diario.output;
}

// Each case leaves the row as it was; "enviado" says whether the device was asked.
TEST_F(CancelamentoTest, RulesBeforeTheDeviceAndTheDevicesRefusal) {
  instalacao->Iniciar();
  struct Caso {
    const char* nome;
    int venda;
    std::function<void()> preparar;
    std::string texto;
    bool enviado;
  } casos[] = {
      {"a sale never issued", 6511, [&] { CopiarVenda152(6511); },
       "A venda 6511 não tem cupom emitido pelo SAT para cancelar.", false},
      {"not the last coupon", 6512,
       [&] {
         EmitirVenda(6512);
         EmitirVenda(6513);
       },
       "não é o último emitido pelo SAT", false},
      // The device's clock 31 minutes behind at the issue: the coupon is that old.
      {"after 31 minutes", 6514,
       [&] {
         RelogioDoEmulador(-31);
         EmitirVenda(6514);
         RelogioDoEmulador(0);
       },
       "o SAT só cancela um cupom nos 30 minutos após sua emissão", false},
      // The device's clock 31 minutes ahead: this computer sees a new coupon, the device
      // refuses with its own code and message.
      {"refused by the device", 6515,
       [&] {
         EmitirVenda(6515);
         RelogioDoEmulador(31);
       },
       "O SAT recusou o cancelamento do cupom", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar();
    const testutil::LinhaVenda antes = LerVenda(caso.venda);
    auto [status, corpo] = Cancelar(caso.venda);
    EXPECT_EQ(status, 400);
    EXPECT_NE(corpo.find(caso.texto), std::string::npos) << corpo;
    EXPECT_EQ(LerVenda(caso.venda).SAT_STATUS, antes.SAT_STATUS);
    const std::vector<journal::TEmissao> entradas = Cancelamentos(caso.venda);
    EXPECT_EQ(entradas.size(), caso.enviado ? 1u : 0u);
    if (caso.enviado) {
      EXPECT_EQ(entradas[0].Estado, EstadoEmissao::NaoEmitida);
      EXPECT_NE(corpo.find("07007"), std::string::npos) << corpo;
      EXPECT_NE(corpo.find("O cupom continua válido."), std::string::npos) << corpo;
    }
    instalacao->FalhasDoEmulador({});
  }
}

TEST_F(CancelamentoTest, ALostAnswerIsRecoveredAndTwoRequestsSendOneCommand) {
  instalacao->Iniciar();
  // The device cancels, its answer never comes: the session is asked for at once.
  const std::string chave = EmitirVenda(6521);
  const int emitidos = instalacao->CuponsEmitidos();
  instalacao->FalhasDoEmulador({{"RespostaPerdida", "1"}, {"Comandos", "CancelarUltimaVenda"}});
  auto [status, corpo] = Cancelar(6521);
  EXPECT_EQ(status, 201) << corpo;
  EXPECT_EQ(LerVenda(6521).SAT_STATUS, "CANCELADA");
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos + 1);
  std::vector<journal::TEmissao> entradas = Cancelamentos(6521);
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].Estado, EstadoEmissao::Registrada);
  EXPECT_NE(entradas[0].Resposta.find("|07000|"), std::string::npos) << entradas[0].Resposta;
  EXPECT_TRUE(std::filesystem::exists(ArquivoCancelamento(entradas[0].Chave)));

  // Two requests at once for one cancellation, the device slow: one command.
  EmitirVenda(6522);
  instalacao->FalhasDoEmulador({{"AtrasoMs", "1500"}, {"Comandos", "CancelarUltimaVenda"}});
  auto primeiro = std::async(std::launch::async, [&] { return Cancelar(6522); });
  auto segundo = std::async(std::launch::async, [&] { return Cancelar(6522); });
  const std::set<int> respostas = {primeiro.get().first, segundo.get().first};
  EXPECT_EQ(respostas, (std::set<int>{201, 400}));
  EXPECT_EQ(Cancelamentos(6522).size(), 1u);
  EXPECT_EQ(LerVenda(6522).SAT_STATUS, "CANCELADA");
  EXPECT_EQ(instalacao->CuponsEmitidos(), emitidos + 3);
}

TEST_F(CancelamentoTest, TheReceiptIsPrintedWhenTheSettingsSaySo) {
  TARVIK_REQUIRE_CUPS();
  instalacao->EscreverIni(
      "Impressao=S\r\nImpressora=" + std::string(std::getenv("TARVIK_CUPS_PRINTER")) + "\r\n");
  instalacao->Iniciar();
  const std::string chave = EmitirVenda(6531);
  auto [status, corpo] = Cancelar(6531);
  ASSERT_EQ(status, 201) << corpo;
  const std::string chave_canc = Cancelamentos(6531).at(0).Chave;
  const std::set<std::string> simbolos = testutil::WaitForPrintedSymbols(chave_canc);
  for (const std::string& k : {chave, chave_canc})
    EXPECT_TRUE(
        std::any_of(simbolos.begin(), simbolos.end(),
                    [&](const std::string& s) { return s.starts_with("QR-Code:" + k + "|"); }))
        << k << " " << testing::PrintToString(simbolos);
  EXPECT_FALSE(journal::TDiario(instalacao->ArquivoDiario())
                   .Entrada(Cancelamentos(6531).at(0).Id)
                   ->DeveImpressao);
}

}  // namespace
}  // namespace tarvik
