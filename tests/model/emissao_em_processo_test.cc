// The fault matrix's device rows, in this process: the issue workflow (TSat) with the
// SAT emulator loaded here, the test Firebird server and a journal of its own; no
// service and no HTTP, so each row takes milliseconds beside the end-to-end matrix
// (a library that hangs or crashes needs the worker process: those rows stay there).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

#include "base/date_time.h"
#include "journal/diario.h"
#include "model/autoridade.h"
#include "model/data_module.h"
#include "model/sat.h"
#include "testutil/erp_database.h"
#include "testutil/instalacao.h"
#include "testutil/venda_fixture.h"
#include "testutil/vendas_erp.h"

namespace tarvik::model::testing {
namespace {

using journal::EstadoEmissao;

// The real device, with a count of the documents handed to it.
class AutoridadeContada : public TAutoridade {
 public:
  AutoridadeContada(sat::TPdvSAT& sat, int& emitidas) : real_(sat), emitidas_(emitidas) {}
  void Verificar() override { real_.Verificar(); }
  TRespostaAutoridade Emitir(const std::string& documento, int sessao,
                             const AoEmitir& ao_emitir) override {
    ++emitidas_;
    return real_.Emitir(documento, sessao, ao_emitir);
  }
  TRespostaAutoridade Consultar(int sessao, const AoEmitir& ao_emitir) override {
    return real_.Consultar(sessao, ao_emitir);
  }
  void Carregar(const std::string& resposta) override { real_.Carregar(resposta); }
  const cfe::TCFe* Documento() override { return real_.Documento(); }

 private:
  TAutoridadeSat real_;
  int& emitidas_;
};

class EmissaoEmProcessoTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    if (IsSkipped()) return;
    Falhas({});
    diario = std::make_unique<journal::TDiario>(dir / "TarvikDiario.db");
  }

  void Falhas(const std::map<std::string, std::string>& falhas) {
    testutil::ConfigurarEmuladorDaLoja(dir.path(), falhas);
  }

  // The issue of sale `codmov` as a request runs it; its error text.
  std::string Emitir(int codmov) {
    TSat emissao(dir.path(), ambiente);
    emissao.Diario = diario.get();
    emissao.TravaSAT = &dispositivo;
    emissao.CriarDataModule();
    std::string erro;
    emissao.PreparaSat(erro, TPedido{codmov, "1"});
    return erro;
  }

  int Cupons() const {
    const std::filesystem::path arquivo = dir / "estado-sat" / "estado.txt";
    if (!std::filesystem::exists(arquivo)) return 0;  // a device that never issued
    const std::string estado = testutil::read_file(arquivo);
    std::smatch numero;
    return std::regex_search(estado, numero, std::regex("ultimo_nCFe=(\\d+)"))
               ? std::stoi(numero[1])
               : 0;
  }

  std::vector<journal::TEmissao> Entradas(int codmov) {
    std::vector<journal::TEmissao> lista;
    for (const journal::TEmissao& e : diario->Listar(1000))
      if (e.Codmov == codmov) lista.push_back(e);
    return lista;
  }

  std::unique_ptr<journal::TDiario> diario;
  TTravaSAT dispositivo{dir.path()};  // the service's, over the test's installation folder
  TAmbiente ambiente;
};

TEST_F(EmissaoEmProcessoTest, DeviceFaultsCostNoCouponAndGiveNoSecondOne) {
  struct Caso {
    const char* nome;
    std::map<std::string, std::string> falhas;
    const char* erro;      // in the request's error text ("": none)
    bool emitido;          // the device issued a coupon for this request
    EstadoEmissao estado;  // its journal entry after the request
  } casos[] = {
      {"busy", {{"Ocupado", "1"}}, "", false, EstadoEmissao::NaoEmitida},
      {"unknown error", {{"ErroDesconhecido", "1"}}, "", false, EstadoEmissao::Aberta},
      {"empty answer", {{"RespostaVazia", "1"}}, "", false, EstadoEmissao::Aberta},
      {"answer out of format", {{"RespostaInvalida", "1"}}, "", false, EstadoEmissao::Aberta},
      {"truncated coupon",
       {{"Base64Truncado", "1"}},
       "Conteúdo Base64 inválido",
       true,
       EstadoEmissao::Emitida},
      {"answer lost", {{"RespostaPerdida", "1"}}, "", true, EstadoEmissao::Aberta},
      {"another session's number", {{"OutraSessao", "1"}}, "", true, EstadoEmissao::Registrada},
  };
  int venda = 8100;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    testutil::CopiarVenda152(++venda);
    const int antes = Cupons();
    std::map<std::string, std::string> falhas = caso.falhas;
    falhas["Comandos"] = "EnviarDadosVenda";
    Falhas(falhas);
    const std::string erro = Emitir(venda);
    Falhas({});
    if (*caso.erro)
      EXPECT_NE(erro.find(caso.erro), std::string::npos) << erro;
    else
      EXPECT_EQ(erro, "");
    EXPECT_EQ(Cupons(), antes + (caso.emitido ? 1 : 0));
    ASSERT_EQ(Entradas(venda).size(), 1u);
    EXPECT_EQ(Entradas(venda)[0].Estado, caso.estado);

    // Sent again: one coupon, recorded, one recorded entry.
    EXPECT_EQ(Emitir(venda), "");
    EXPECT_EQ(Cupons(), antes + 1);
    EXPECT_EQ(testutil::LerVenda(venda).SAT_STATUS, "ENVIADA");
    int registradas = 0;
    for (const journal::TEmissao& e : Entradas(venda)) {
      EXPECT_FALSE(e.Pendente());
      registradas += e.Estado == EstadoEmissao::Registrada;
    }
    EXPECT_EQ(registradas, 1);
  }
}

TEST_F(EmissaoEmProcessoTest, AnUnreadableCouponOutlivesTheDevicesHistoryOfSessions) {
  testutil::CopiarVenda152(8201);
  Falhas({{"Base64Truncado", "-1"}, {"Comandos", "EnviarDadosVenda ConsultarNumeroSessao"}});
  EXPECT_NE(Emitir(8201).find("Conteúdo Base64 inválido"), std::string::npos);
  const int emitidos = Cupons();
  // 60 other sales (120 sessions) while the session query keeps failing.
  Falhas({{"Base64Truncado", "-1"}, {"Comandos", "ConsultarNumeroSessao"}});
  testutil::CopiarVendas152(8300, 60);
  for (int venda = 8300; venda < 8360; ++venda) Emitir(venda);
  EXPECT_EQ(Cupons(), emitidos + 60);
  Falhas({});

  const std::string erro = Emitir(8201);
  EXPECT_NE(erro.find("não guarda mais a sessão"), std::string::npos) << erro;
  EXPECT_EQ(Cupons(), emitidos + 60);  // never a second coupon
  EXPECT_EQ(testutil::LerVenda(8201).SAT_STATUS, "");
  ASSERT_EQ(Entradas(8201).size(), 1u);
  EXPECT_EQ(Entradas(8201)[0].Estado, EstadoEmissao::Emitida);
}

TEST_F(EmissaoEmProcessoTest, TheRequestTakesItsClockAndItsDeviceFromItsEnvironment) {
  const base::TDateTime natal = base::EncodeDate(2026, 12, 24) + base::EncodeTime(10, 30, 15);
  int emitidas = 0;
  ambiente.Agora = [&] { return natal; };
  ambiente.Autoridade = [&](sat::TPdvSAT& sat) {
    return std::make_unique<AutoridadeContada>(sat, emitidas);
  };
  testutil::CopiarVenda152(8401);
  EXPECT_EQ(Emitir(8401), "");
  EXPECT_EQ(emitidas, 1);
  const testutil::LinhaVenda linha = testutil::LerVenda(8401);
  EXPECT_EQ(linha.SAT_STATUS, "ENVIADA");
  EXPECT_EQ(linha.NF_DATA, base::EncodeDate(2026, 12, 24));
  EXPECT_EQ(base::FormatDateTime("hh:nn:ss", linha.NF_HORA), "10:30:15");

  // Sent again, and with its row reset: nothing more reaches the device.
  EXPECT_EQ(Emitir(8401), "");
  std::unique_ptr<TDataModule1> erp = testutil::OpenErpModule();
  testutil::ExecSql(*erp,
                    "UPDATE MOVTO SET SAT_STATUS = NULL, SAT_CHAVE = NULL WHERE CODIGO = 8401");
  erp->IBT_Ludra.Commit();
  EXPECT_EQ(Emitir(8401), "");
  EXPECT_EQ(testutil::LerVenda(8401).SAT_CHAVE, linha.SAT_CHAVE);
  EXPECT_EQ(emitidas, 1);
}

}  // namespace
}  // namespace tarvik::model::testing
