// The fault matrix of the issue road, end to end on the real binary: each step failing
// in turn (database, sale, device, coupon folder, row, PDF, mail, print), with what the caller
// hears, what the row, the coupon folder and the journal hold, and the rule that holds
// throughout: once the fault is gone and the sale is sent again, its row records exactly
// one coupon and the device issued no other for it.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "base/text.h"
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

using journal::EstadoEmissao;
using testutil::LerVenda;

// Where the faults are made; a case's `preparar` sets its fault, `reparar` takes it away.
struct Ambiente {
  Ambiente(testutil::Instalacao& i, testutil::TcpRelay& r, testutil::SmtpServer s)
      : instalacao(i), relay(r), smtp(std::move(s)) {}

  testutil::Instalacao& instalacao;
  testutil::TcpRelay& relay;  // the service's way to the database
  testutil::SmtpServer smtp;
  int venda = 0;
  std::unique_ptr<model::TDataModule1> trava;  // holds the sale row's lock
  std::filesystem::path montagem;              // a full tmpfs over the coupon folder
  std::string sat;                             // the [Sat] lines of every case
  std::string diario;                          // the [Diario] section of every case
  std::thread corte;  // cuts the database away once the sale is at the device
};

// A full file system over `pasta`: nothing more can be written there. False when this
// machine does not let the test mount one.
bool EncherPasta(const std::filesystem::path& pasta) {
  std::filesystem::create_directories(pasta);
  if (mount("tmpfs", pasta.c_str(), "tmpfs", 0, "size=16k") != 0) return false;
  std::FILE* enchimento = std::fopen((pasta / "enchimento").c_str(), "wb");
  const std::string bloco(1024, 'x');
  while (enchimento && std::fwrite(bloco.data(), 1, bloco.size(), enchimento) == bloco.size() &&
         std::fflush(enchimento) == 0) {
  }
  if (enchimento) std::fclose(enchimento);
  return true;
}

struct Caso {
  const char* etapa;
  const char* falha;
  std::function<void(Ambiente&)> preparar;
  std::function<void(Ambiente&)> reparar;
  int status;                           // what the caller hears
  const char* texto;                    // in the answer's text
  bool emitido;                         // the device issued a coupon for this request
  bool registrada;                      // the row records it right away
  std::optional<EstadoEmissao> diario;  // the request's journal entry (none: not sent)
};

void Falhas(Ambiente& a, const std::map<std::string, std::string>& falhas) {
  a.instalacao.FalhasDoEmulador(falhas);
}
std::function<void(Ambiente&)> Dispositivo(const char* falha, const char* comando,
                                           const char* valor = "1") {
  return [=](Ambiente& a) { Falhas(a, {{falha, valor}, {"Comandos", comando}}); };
}
void Nada(Ambiente&) {}

class MatrizDeFalhasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TARVIK_REQUIRE_FIREBIRD();
    TARVIK_REQUIRE_SMTP();
  }
};

TEST_F(MatrizDeFalhasTest, NothingTheDeviceIssuedIsLostOrIssuedTwice) {
  const testutil::FirebirdServer fb = *testutil::TestFirebird();
  testutil::TcpRelay relay(fb.Host, fb.Port.empty() ? 3050 : std::stoi(fb.Port));
  testutil::Instalacao instalacao;
  Ambiente ambiente(instalacao, relay, *testutil::TestSmtp());
  // Short device limits; recovery only when a request comes (the check sees each step).
  ambiente.sat = "TempoLimiteVenda=2\r\nTempoLimite=1\r\n";
  ambiente.diario = "[Diario]\r\nIntervaloRecuperacao=3600\r\n";
  instalacao.BancoPelaPorta(relay.Port(), ambiente.sat, ambiente.diario);
  testutil::ContaDeEmailDaLoja(ambiente.smtp, testutil::UniqueAddress("loja"),
                               ambiente.smtp.PortPlain);
  instalacao.Iniciar();

  const bool pode_montar = [&] {
    const std::filesystem::path prova = instalacao.Raiz() / "prova-tmpfs";
    std::filesystem::create_directories(prova);
    const bool ok = mount("tmpfs", prova.c_str(), "tmpfs", 0, "size=16k") == 0;
    if (ok) umount2(prova.c_str(), MNT_DETACH);
    return ok;
  }();

  const Caso casos[] = {
      {"database open", "server gone", [](Ambiente& a) { a.relay.Cortar(); },
       [](Ambiente& a) { a.relay.Religar(); }, 500, "Erro ao conectar com o banco", false, false,
       std::nullopt},
      {"sale query", "sale not in the database",
       [](Ambiente& a) { testutil::ApagarVenda(a.venda); },
       // Sent as an empty sale, which the device refuses: a refusal, as for any sale.
       [](Ambiente& a) { testutil::CopiarVenda152(a.venda); }, 201, "\"Status\":\"201\"", false,
       false, EstadoEmissao::NaoEmitida},
      {"device status", "busy", Dispositivo("Ocupado", "ConsultarSAT"), Nada, 201, "", true, true,
       EstadoEmissao::Registrada},
      {"device status", "unknown error", Dispositivo("ErroDesconhecido", "ConsultarSAT"), Nada, 201,
       "", true, true, EstadoEmissao::Registrada},
      {"device status", "library hangs", Dispositivo("Travar", "ConsultarSAT"), Nada, 400,
       "O SAT não respondeu em 1 s", false, false, std::nullopt},
      {"device status", "library crashes", Dispositivo("Abortar", "ConsultarSAT"), Nada, 400,
       "A biblioteca do SAT terminou inesperadamente", false, false, std::nullopt},
      {"sale command", "busy", Dispositivo("Ocupado", "EnviarDadosVenda"), Nada, 201, "", false,
       false, EstadoEmissao::NaoEmitida},
      {"sale command", "unknown error", Dispositivo("ErroDesconhecido", "EnviarDadosVenda"), Nada,
       201, "", false, false, EstadoEmissao::Aberta},
      {"sale command", "empty answer", Dispositivo("RespostaVazia", "EnviarDadosVenda"), Nada, 201,
       "", false, false, EstadoEmissao::Aberta},
      {"sale command", "answer out of format", Dispositivo("RespostaInvalida", "EnviarDadosVenda"),
       Nada, 201, "", false, false, EstadoEmissao::Aberta},
      {"sale command", "too slow for its limit",
       Dispositivo("AtrasoMs", "EnviarDadosVenda", "4000"), Nada, 201, "", false, false,
       EstadoEmissao::Aberta},
      {"sale command", "truncated coupon", Dispositivo("Base64Truncado", "EnviarDadosVenda"), Nada,
       201, "", true, false, EstadoEmissao::Aberta},
      {"sale command", "another session's number", Dispositivo("OutraSessao", "EnviarDadosVenda"),
       Nada, 201, "", true, true, EstadoEmissao::Registrada},
      {"sale command", "answer lost", Dispositivo("RespostaPerdida", "EnviarDadosVenda"), Nada, 201,
       "", true, false, EstadoEmissao::Aberta},
      {"sale command", "library hangs after issuing", Dispositivo("Travar", "EnviarDadosVenda"),
       Nada, 201, "", true, false, EstadoEmissao::Aberta},
      {"sale command", "library crashes after issuing", Dispositivo("Abortar", "EnviarDadosVenda"),
       Nada, 201, "", true, false, EstadoEmissao::Aberta},
      {"coupon save", "coupon folder full",
       [](Ambiente& a) {
         a.montagem = a.instalacao.PastaVendas();
         ASSERT_TRUE(EncherPasta(a.montagem)) << std::strerror(errno);
       },
       [](Ambiente& a) { umount2(a.montagem.c_str(), MNT_DETACH); }, 400,
       "Erro ao gravar o arquivo", true, false, EstadoEmissao::Emitida},
      {"row update", "row locked by another transaction",
       [](Ambiente& a) {
         a.trava = testutil::OpenErpModule();
         testutil::ExecSql(*a.trava, "UPDATE MOVTO SET OBSERV1 = OBSERV1 WHERE CODIGO = " +
                                         std::to_string(a.venda));
       },
       [](Ambiente& a) {
         a.trava->IBT_Ludra.Rollback();
         a.trava.reset();
       },
       400, "Erro ao GERAR SAT! ", true, false, EstadoEmissao::Emitida},
      {"row update and commit", "database gone while the device works",
       [](Ambiente& a) {
         Falhas(a, {{"AtrasoMs", "1500"}, {"Comandos", "EnviarDadosVenda"}});
         a.corte = std::thread([&a] {
           // The entry is committed before the sale goes to the device.
           testutil::EsperarAte(
               [&] {
                 journal::TDiario d(a.instalacao.ArquivoDiario());
                 return d.PendenteDaVenda(a.venda).has_value();
               },
               std::chrono::seconds(20));
           a.relay.Cortar();
         });
       },
       [](Ambiente& a) {
         a.corte.join();
         a.relay.Religar();
       },
       400, "Erro ao GERAR SAT! ", true, false, EstadoEmissao::Emitida},
      {"PDF", "its file cannot be written",
       [](Ambiente& a) {
         testutil::DefinirOBSERV3(a.venda, testutil::UniqueAddress("cliente"));
         std::filesystem::create_directories(a.instalacao.PastaVendas() / "satcfe.pdf" / "x");
       },
       [](Ambiente& a) { std::filesystem::remove_all(a.instalacao.PastaVendas() / "satcfe.pdf"); },
       400, "Não foi possível gravar o arquivo", true, true, EstadoEmissao::Registrada},
      {"mail", "server down",
       [](Ambiente& a) {
         testutil::DefinirOBSERV3(a.venda, testutil::UniqueAddress("cliente"));
         testutil::ContaDeEmailDaLoja(a.smtp, testutil::UniqueAddress("loja"), "1");
       },
       [](Ambiente& a) {
         testutil::ContaDeEmailDaLoja(a.smtp, testutil::UniqueAddress("loja"), a.smtp.PortPlain);
       },
       400, "SMTP Error", true, true, EstadoEmissao::Registrada},
      {"print", "printer missing",
       [](Ambiente& a) {
         a.instalacao.BancoPelaPorta(a.relay.Port(),
                                     a.sat + "Impressao=S\r\nImpressora=Nao-Existe\r\n", a.diario);
       },
       [](Ambiente& a) { a.instalacao.BancoPelaPorta(a.relay.Port(), a.sat, a.diario); }, 400,
       "Falha na impressão: ", true, true, EstadoEmissao::Registrada},
  };

  auto entradas = [&](int venda) {
    std::vector<journal::TEmissao> daVenda;
    journal::TDiario diario(instalacao.ArquivoDiario());
    for (const journal::TEmissao& e : diario.Listar(1000))
      if (e.Codmov == venda) daVenda.push_back(e);
    return daVenda;
  };
  auto emitir = [&](int venda) -> std::pair<int, std::string> {
    httplib::Result r = instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(venda) + "}");
    if (!r) return {0, "sem resposta"};
    return {r->status, r->body};
  };

  int venda = 6600;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.etapa) + ": " + caso.falha);
    if (std::string(caso.falha) == "coupon folder full" && !pode_montar) {
      std::cerr << "skipped: this machine does not let the test mount a tmpfs\n";
      continue;
    }
    ambiente.venda = ++venda;
    testutil::CopiarVenda152(venda);
    const int antes = instalacao.CuponsEmitidos();
    caso.preparar(ambiente);
    if (::testing::Test::HasFatalFailure()) return;
    auto [status, corpo] = emitir(venda);
    instalacao.FalhasDoEmulador({});
    EXPECT_EQ(status, caso.status) << corpo;
    EXPECT_NE(corpo.find(caso.texto), std::string::npos) << corpo;
    EXPECT_EQ(instalacao.CuponsEmitidos(), antes + (caso.emitido ? 1 : 0));
    const testutil::LinhaVenda linha = LerVenda(venda);
    EXPECT_EQ(linha.SAT_STATUS, caso.registrada ? "ENVIADA" : "");
    if (caso.registrada) {
      EXPECT_TRUE(
          std::filesystem::exists(instalacao.PastaVendas() / ("AD" + linha.SAT_CHAVE + ".xml")));
    }
    const std::vector<journal::TEmissao> depois = entradas(venda);
    if (caso.diario) {
      ASSERT_EQ(depois.size(), 1u);
      EXPECT_EQ(depois[0].Estado, *caso.diario);
    } else {
      EXPECT_TRUE(depois.empty());
    }
    caso.reparar(ambiente);
    // The matrix as a table, for the record.
    std::printf(
        "| %s | %s | %d %s | %s | %s | %s |\n", caso.etapa, caso.falha, status,
        base::ReplaceAll(base::ReplaceAll(corpo.substr(0, 90), "\r", " "), "\n", " ").c_str(),
        caso.emitido ? "issued" : "not issued", linha.SAT_STATUS.c_str(),
        depois.empty() ? "none" : journal::NomeEstado(depois[0].Estado));

    // Sent again with the fault gone: one coupon, recorded, its file in place.
    auto [status2, corpo2] = emitir(venda);
    EXPECT_EQ(status2, 201) << corpo2;
    const testutil::LinhaVenda final = LerVenda(venda);
    EXPECT_EQ(final.SAT_STATUS, "ENVIADA");
    EXPECT_EQ(instalacao.CuponsEmitidos(), antes + 1);
    EXPECT_EQ(final.SAT_NRO, antes + 1);
    EXPECT_TRUE(
        std::filesystem::exists(instalacao.PastaVendas() / ("AD" + final.SAT_CHAVE + ".xml")));
    int registradas = 0;
    for (const journal::TEmissao& e : entradas(venda)) {
      EXPECT_FALSE(e.Pendente());
      if (e.Estado == EstadoEmissao::Registrada) {
        ++registradas;
        EXPECT_EQ(e.Chave, final.SAT_CHAVE);
      }
    }
    EXPECT_EQ(registradas, 1);
  }
}

}  // namespace
}  // namespace tarvik
