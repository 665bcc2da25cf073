// The fault matrix of the issue road, end to end on the real binary: each step failing
// in turn (database, sale, device, coupon folder, row, PDF, mail, print), with what the caller
// hears, what the row, the coupon folder and the journal hold, and the rule that holds
// throughout: once the fault is gone and the sale is sent again, its row records exactly
// one coupon and the device issued no other for it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "base/text.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "testutil/autorizador_nfce.h"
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
  std::thread corte;       // cuts the database away once the sale is at the device
  std::thread segunda;     // another request during the one tested
  int segunda_status = 0;  // what that other request heard
  std::string segunda_corpo;
  std::unique_ptr<testutil::Instalacao> outra;  // a second till on the same database
  int extras = 0;           // coupons of other sales issued while the fault was repaired
  bool registravel = true;  // once repaired, sending the sale again records its coupon
};

// A mail server that takes connections and never says a word: the greeting never comes.
class BuracoNegro {
 public:
  BuracoNegro() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &endereco.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco));
    ::listen(fd_, 16);
    socklen_t tamanho = sizeof(endereco);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    porta_ = ntohs(endereco.sin_port);
  }
  ~BuracoNegro() { Fechar(); }
  std::string Porta() const { return std::to_string(porta_); }
  // The waiting clients are reset, new ones refused.
  void Fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

// Issues `quantidade` other sales through the service, one after the other, from code
// `primeira`; how many were recorded.
int EmitirOutras(testutil::Instalacao& instalacao, int primeira, int quantidade) {
  testutil::CopiarVendas152(primeira, quantidade);
  int emitidas = 0;
  for (int venda = primeira; venda < primeira + quantidade; ++venda) {
    httplib::Result r = instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(venda) + "}");
    if (r && r->status == 201 && testutil::LerVenda(venda).SAT_STATUS == "ENVIADA") ++emitidas;
  }
  return emitidas;
}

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

void Nada(Ambiente&) {}

struct Caso {
  const char* etapa;
  const char* falha;
  std::function<void(Ambiente&)> preparar;
  std::function<void(Ambiente&)> reparar;
  int status;                                      // what the caller hears
  const char* texto;                               // in the answer's text
  bool emitido;                                    // the device issued a coupon for this request
  bool registrada;                                 // the row records it right away
  std::optional<EstadoEmissao> diario;             // the request's journal entry (none: not sent)
  std::function<void(Ambiente&)> conferir = Nada;  // what else holds at the end
};

void Falhas(Ambiente& a, const std::map<std::string, std::string>& falhas) {
  a.instalacao.FalhasDoEmulador(falhas);
}
std::function<void(Ambiente&)> Dispositivo(const char* falha, const char* comando,
                                           const char* valor = "1") {
  return [=](Ambiente& a) { Falhas(a, {{falha, valor}, {"Comandos", comando}}); };
}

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
      // Issued: the answer is journaled as such before its coupon fails to decode.
      {"sale command", "truncated coupon", Dispositivo("Base64Truncado", "EnviarDadosVenda"), Nada,
       400, "Conteúdo Base64 inválido", true, false, EstadoEmissao::Emitida},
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
      // The row is taken before the sale command: nothing is sent while another holds it.
      {"sale row", "locked by another transaction",
       [](Ambiente& a) {
         a.trava = testutil::OpenErpModule();
         testutil::ExecSql(*a.trava, "UPDATE MOVTO SET OBSERV1 = OBSERV1 WHERE CODIGO = " +
                                         std::to_string(a.venda));
       },
       [](Ambiente& a) {
         a.trava->IBT_Ludra.Rollback();
         a.trava.reset();
       },
       400, "Venda em emissão por outro terminal", false, false, std::nullopt},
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
      // The device issued, but its coupon cannot be read, not even from the session
      // query, until the device's history of sessions has rolled over: the entry stays
      // issued, and the sale is never sent again.
      {"sale command and session query", "truncated coupon, then the history rolled over",
       [](Ambiente& a) {
         Falhas(a,
                {{"Base64Truncado", "-1"}, {"Comandos", "EnviarDadosVenda ConsultarNumeroSessao"}});
       },
       [](Ambiente& a) {
         Falhas(a, {{"Base64Truncado", "-1"}, {"Comandos", "ConsultarNumeroSessao"}});
         a.extras = EmitirOutras(a.instalacao, 7000, 60);  // 120 sessions of other sales
         Falhas(a, {});
         a.registravel = false;
       },
       400, "Conteúdo Base64 inválido", true, false, EstadoEmissao::Emitida,
       [](Ambiente& a) {
         EXPECT_EQ(a.extras, 60);
         journal::TDiario d(a.instalacao.ArquivoDiario());
         const std::optional<journal::TEmissao> e = d.PendenteDaVenda(a.venda);
         ASSERT_TRUE(e);
         EXPECT_EQ(e->Estado, EstadoEmissao::Emitida);
         EXPECT_EQ(e->Chave.size(), 44u);
         EXPECT_NE(e->Observacao.find("não guarda mais a sessão"), std::string::npos)
             << e->Observacao;
       }},
      // The row loses its record (a restored backup, an ERP reset) and the coupon file is
      // gone: the journal's coupon is recorded again, with no device command.
      {"sale row", "its record reset after the issue",
       [](Ambiente& a) {
         httplib::Result r =
             a.instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(a.venda) + "}");
         ASSERT_TRUE(r && r->status == 201);
         const std::string chave = LerVenda(a.venda).SAT_CHAVE;
         std::filesystem::remove(a.instalacao.PastaVendas() / ("AD" + chave + ".xml"));
         std::unique_ptr<model::TDataModule1> erp = testutil::OpenErpModule();
         testutil::ExecSql(*erp,
                           "UPDATE MOVTO SET SAT_STATUS = NULL, SAT_CHAVE = NULL, SAT_NRO = NULL "
                           "WHERE CODIGO = " +
                               std::to_string(a.venda));
         erp->IBT_Ludra.Commit();
       },
       Nada, 201, "\"Status\":\"201\"", true, true, EstadoEmissao::Registrada},
      // The coupon whose answer was lost belongs to a row deleted meanwhile: it is not
      // closed as recorded; once the row is back, it is recorded there.
      {"row update", "sale row deleted",
       [](Ambiente& a) {
         Falhas(a, {{"RespostaPerdida", "1"}, {"Comandos", "EnviarDadosVenda"}});
         a.instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(a.venda) + "}");
         Falhas(a, {});
         testutil::ApagarVenda(a.venda);
       },
       [](Ambiente& a) { testutil::CopiarVenda152(a.venda); }, 400, "não foi encontrada", true,
       false, EstadoEmissao::Emitida},
      // A mail server that never answers holds this sale's mail, not the device: another
      // issue goes through meanwhile. The mail stays owed and goes with the next request.
      {"mail", "a server that never answers, during a second issue",
       [](Ambiente& a) {
         testutil::DefinirOBSERV3(a.venda, testutil::UniqueAddress("cliente"));
         auto buraco = std::make_shared<BuracoNegro>();
         testutil::ContaDeEmailDaLoja(a.smtp, testutil::UniqueAddress("loja"), buraco->Porta());
         testutil::CopiarVenda152(a.venda + 5000);
         a.extras = 1;
         a.segunda = std::thread([&a, buraco] {
           testutil::EsperarAte([&] { return LerVenda(a.venda).SAT_STATUS == "ENVIADA"; },
                                std::chrono::seconds(30));
           httplib::Result r =
               a.instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(a.venda + 5000) + "}");
           a.segunda_status = r ? r->status : 0;
           a.segunda_corpo = r ? r->body : httplib::to_string(r.error());
           buraco->Fechar();  // only now does the first request's mail give up
         });
       },
       [](Ambiente& a) {
         a.segunda.join();
         testutil::ContaDeEmailDaLoja(a.smtp, testutil::UniqueAddress("loja"), a.smtp.PortPlain);
       },
       400, "SMTP Error", true, true, EstadoEmissao::Registrada,
       [](Ambiente& a) {
         EXPECT_EQ(a.segunda_status, 201) << a.segunda_corpo;
         EXPECT_EQ(LerVenda(a.venda + 5000).SAT_STATUS, "ENVIADA");
         journal::TDiario d(a.instalacao.ArquivoDiario());
         EXPECT_FALSE(d.RegistradaDaVenda(a.venda)->DeveEmail);  // sent with the next request
       }},
      // Two tills on one ERP database: while one issues the sale, the other sends nothing.
      {"sale row", "issued by another terminal at the same time",
       [](Ambiente& a) {
         // Its own device (the emulator's settings name the last installation made).
         a.outra = std::make_unique<testutil::Instalacao>(testutil::Instalacao::PortaPadrao() + 1);
         a.outra->Iniciar();
         Falhas(a, {{"AtrasoMs", "1000"}, {"Comandos", "EnviarDadosVenda"}});  // within its 2 s
         a.segunda = std::thread([&a] {
           testutil::EsperarAte(
               [&] {
                 journal::TDiario d(a.instalacao.ArquivoDiario());
                 return d.PendenteDaVenda(a.venda).has_value();
               },
               std::chrono::seconds(20));
           httplib::Result r =
               a.outra->Post("/Sat", R"({"codmov": )" + std::to_string(a.venda) + "}");
           a.segunda_status = r ? r->status : 0;
           a.segunda_corpo = r ? r->body : httplib::to_string(r.error());
         });
       },
       [](Ambiente& a) { a.segunda.join(); }, 201, "\"Status\":\"201\"", true, true,
       EstadoEmissao::Registrada,
       [](Ambiente& a) {
         EXPECT_EQ(a.segunda_status, 400) << a.segunda_corpo;
         EXPECT_NE(a.segunda_corpo.find("Venda em emissão por outro terminal"), std::string::npos)
             << a.segunda_corpo;
         // The other till, asked again, finds the sale recorded and issues nothing.
         httplib::Result r =
             a.outra->Post("/Sat", R"({"codmov": )" + std::to_string(a.venda) + "}");
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 201) << r->body;
         EXPECT_EQ(a.outra->CuponsEmitidos(), 0);
         a.outra.reset();
       }},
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
    EXPECT_EQ(instalacao.CuponsEmitidos(), antes + (caso.emitido ? 1 : 0) + ambiente.extras);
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

    // Sent again with the fault gone: one coupon, recorded, its file in place (or,
    // where the coupon cannot be had back, still no second one).
    auto [status2, corpo2] = emitir(venda);
    EXPECT_EQ(instalacao.CuponsEmitidos(), antes + 1 + ambiente.extras);
    if (ambiente.registravel) {
      EXPECT_EQ(status2, 201) << corpo2;
      const testutil::LinhaVenda final = LerVenda(venda);
      EXPECT_EQ(final.SAT_STATUS, "ENVIADA");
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
    } else {
      EXPECT_EQ(status2, 400) << corpo2;
      EXPECT_EQ(LerVenda(venda).SAT_STATUS, "");
    }
    caso.conferir(ambiente);
    ambiente.extras = 0;
    ambiente.registravel = true;
  }
}

// The NFC-e rows: the authority, the database and the note's folder failing in turn while
// the sale is issued as an NFC-e ([Sat] Modelo=65), with what the caller hears and what the
// row records; and the rule that holds throughout: once the fault is gone, the sale sent
// again and the background done, the row records exactly one note, the only one of the
// sale the authority holds as valid (a duplicate it authorized is cancelled).
struct AmbienteNfce {
  AmbienteNfce(testutil::Instalacao& i, testutil::TcpRelay& r, testutil::AutorizadorNfce& n)
      : instalacao(i), relay(r), autorizador(n) {}

  testutil::Instalacao& instalacao;
  testutil::TcpRelay& relay;
  testutil::AutorizadorNfce& autorizador;
  int venda = 0;
  std::unique_ptr<model::TDataModule1> trava;
  std::filesystem::path montagem;
  std::string ini_sat, ini_secoes;
  std::thread corte;

  // The stand-in's faults, for `servicos` only (blank: all of them).
  void Falhas(const std::map<std::string, std::string>& falhas, const std::string& servicos = "") {
    for (const char* chave :
         {"AtrasoMs", "AtrasoRespostaMs", "ForaDoAr", "DescartarResposta", "RejeitarComCStat"})
      autorizador.Set("Falhas", chave, falhas.contains(chave) ? falhas.at(chave) : "");
    autorizador.Set("Falhas", "Servicos", servicos);
  }
};

struct CasoNfce {
  const char* etapa;
  const char* falha;
  std::function<void(AmbienteNfce&)> preparar;
  std::function<void(AmbienteNfce&)> reparar;
  int status;         // what the caller hears
  const char* texto;  // in the answer's text
  char registrada;    // the row right away: '1' a note authorized, '9' one issued offline, 0 none
};

std::function<void(AmbienteNfce&)> Autoridade(std::map<std::string, std::string> falhas,
                                              const char* servicos = "") {
  return [=](AmbienteNfce& a) {
    a.Falhas(falhas, servicos);
    // A closed port is seen within its 200 ms.
    if (falhas.contains("ForaDoAr")) std::this_thread::sleep_for(std::chrono::seconds(1));
  };
}
void RepararAutoridade(AmbienteNfce& a) { a.Falhas({}); }

TEST_F(MatrizDeFalhasTest, NfceNothingAuthorizedIsLostOrLeftValidTwice) {
  const testutil::FirebirdServer fb = *testutil::TestFirebird();
  testutil::TcpRelay relay(fb.Host, fb.Port.empty() ? 3050 : std::stoi(fb.Port));
  testutil::AutorizadorNfce autorizador(9571);
  ASSERT_TRUE(autorizador.ativo());
  testutil::CriarEmpresaNfce(65);
  testutil::Instalacao instalacao;
  std::filesystem::copy_file(testutil::pki_nfce() / "a1.pfx", instalacao.Pasta() / "a1.pfx");
  AmbienteNfce ambiente(instalacao, relay, autorizador);
  ambiente.ini_sat = "Modelo=65\r\nEmpresa=65\r\n";
  ambiente.ini_secoes =
      testutil::SecaoNfce(autorizador, "a1.pfx", 1, 3) + "[Diario]\r\nIntervaloRecuperacao=1\r\n";
  instalacao.BancoPelaPorta(relay.Port(), ambiente.ini_sat, ambiente.ini_secoes);
  instalacao.Iniciar();

  const CasoNfce casos[] = {
      {"authorization", "connection refused", Autoridade({{"ForaDoAr", "recusar"}}),
       RepararAutoridade, 201, "\"Status\":\"201\"", '9'},
      {"authorization", "service down (108)", Autoridade({{"ForaDoAr", "108"}}), RepararAutoridade,
       201, "\"Status\":\"201\"", '9'},
      {"authorization", "the CNPJ blocked (656)", Autoridade({{"RejeitarComCStat", "656"}}),
       RepararAutoridade, 201, "\"Status\":\"201\"", '9'},
      {"authorization", "internal error (999)",
       Autoridade({{"RejeitarComCStat", "999"}}, "NFeAutorizacao4"), RepararAutoridade, 201,
       "\"Status\":\"201\"", '9'},
      // Authorized after the limit: the sale is served offline, the late note cancelled.
      {"authorization", "too slow for its limit",
       Autoridade({{"AtrasoMs", "4000"}}, "NFeAutorizacao4"), RepararAutoridade, 201,
       "\"Status\":\"201\"", '9'},
      {"authorization", "answer lost", Autoridade({{"DescartarResposta", "1"}}, "NFeAutorizacao4"),
       RepararAutoridade, 201, "\"Status\":\"201\"", '1'},
      {"authorization and consultation", "answers lost",
       Autoridade({{"DescartarResposta", "1"}}, "NFeAutorizacao4 NFeConsultaProtocolo4"),
       RepararAutoridade, 201, "\"Status\":\"201\"", '9'},
      {"authorization", "refused (225)",
       Autoridade({{"RejeitarComCStat", "225"}}, "NFeAutorizacao4"), RepararAutoridade, 201,
       "\"Status\":\"201\"", 0},
      {"row update and commit", "database gone while the authority works",
       [](AmbienteNfce& a) {
         a.Falhas({{"AtrasoMs", "1500"}}, "NFeAutorizacao4");
         a.corte = std::thread([&a] {
           testutil::EsperarAte(
               [&] {
                 journal::TDiario d(a.instalacao.ArquivoDiario());
                 return d.PendenteDaVenda(a.venda).has_value();
               },
               std::chrono::seconds(20));
           a.relay.Cortar();
         });
       },
       [](AmbienteNfce& a) {
         a.corte.join();
         a.relay.Religar();
         a.Falhas({});
       },
       400, "Erro ao GERAR SAT! ", 0},
      {"note save", "coupon folder full",
       [](AmbienteNfce& a) {
         a.montagem = a.instalacao.PastaVendas();
         ASSERT_TRUE(EncherPasta(a.montagem)) << std::strerror(errno);
       },
       [](AmbienteNfce& a) { umount2(a.montagem.c_str(), MNT_DETACH); }, 400,
       "Erro ao gravar o arquivo", 0},
      {"sale row", "locked by another transaction",
       [](AmbienteNfce& a) {
         a.trava = testutil::OpenErpModule();
         testutil::ExecSql(*a.trava, "UPDATE MOVTO SET OBSERV1 = OBSERV1 WHERE CODIGO = " +
                                         std::to_string(a.venda));
       },
       [](AmbienteNfce& a) {
         a.trava->IBT_Ludra.Rollback();
         a.trava.reset();
       },
       400, "Venda em emissão por outro terminal", 0},
  };

  auto emitir = [&](int venda) -> std::pair<int, std::string> {
    httplib::Result r =
        instalacao.Post("/Sat", R"({"codmov": )" + std::to_string(venda) + R"(, "empresa": "65"})");
    if (!r) return {0, "sem resposta"};
    return {r->status, r->body};
  };
  // The sale's notes the authority holds, by their state there (100 valid, 101 cancelled).
  auto na_autoridade = [&](int venda) {
    std::map<std::string, int> notas;
    for (const journal::TEmissao& e : journal::TDiario(instalacao.ArquivoDiario()).Listar(1000)) {
      const std::filesystem::path txt = autorizador.estado() / "notas" / (e.Chave + ".txt");
      if (e.Codmov == venda && e.Tipo == journal::TipoEmissao::Venda &&
          std::filesystem::exists(txt)) {
        const std::string estado = testutil::read_file(txt);
        notas[e.Chave] = std::stoi(estado.substr(estado.find("cStat=") + 6, 3));
      }
    }
    return notas;
  };
  const bool pode_montar = [&] {
    const std::filesystem::path prova = instalacao.Raiz() / "prova-tmpfs";
    std::filesystem::create_directories(prova);
    const bool ok = mount("tmpfs", prova.c_str(), "tmpfs", 0, "size=16k") == 0;
    if (ok) umount2(prova.c_str(), MNT_DETACH);
    return ok;
  }();

  int venda = 8800;
  for (const CasoNfce& caso : casos) {
    SCOPED_TRACE(std::string(caso.etapa) + ": " + caso.falha);
    if (std::string(caso.falha) == "coupon folder full" && !pode_montar) {
      std::cerr << "skipped: this machine does not let the test mount a tmpfs\n";
      continue;
    }
    ambiente.venda = ++venda;
    testutil::CopiarVenda152(venda);
    caso.preparar(ambiente);
    if (::testing::Test::HasFatalFailure()) return;
    auto [status, corpo] = emitir(venda);
    EXPECT_EQ(status, caso.status) << corpo;
    EXPECT_NE(corpo.find(caso.texto), std::string::npos) << corpo;
    const testutil::LinhaVenda linha = LerVenda(venda);
    EXPECT_EQ(linha.SAT_STATUS, caso.registrada ? "ENVIADA" : "");
    if (caso.registrada) {
      EXPECT_EQ(linha.SAT_CHAVE.size(), 44u);
      if (linha.SAT_CHAVE.size() == 44u) {
        EXPECT_EQ(linha.SAT_CHAVE[34], caso.registrada);
      }
    }
    caso.reparar(ambiente);
    std::printf("| NFC-e %s | %s | %d %s | %s |\n", caso.etapa, caso.falha, status,
                base::ReplaceAll(corpo.substr(0, 90), "\r", " ").c_str(),
                linha.SAT_STATUS.empty()
                    ? "not recorded"
                    : (linha.SAT_CHAVE.substr(34, 1) == "9" ? "offline note" : "authorized"));

    // Sent again with the fault gone; once the background has settled and transmitted
    // everything: one note recorded, the sale's only valid one at the authority.
    auto [status2, corpo2] = emitir(venda);
    EXPECT_EQ(status2, 201) << corpo2;
    ASSERT_TRUE(testutil::EsperarAte(
        [&] {
          journal::TDiario d(instalacao.ArquivoDiario());
          for (const journal::TEmissao& e : d.Listar(1000))
            if (e.Codmov == venda &&
                (e.Pendente() || e.Transmissao == journal::TransmissaoNfce::Pendente))
              return false;
          return true;
        },
        std::chrono::seconds(60)))
        << instalacao.Console();
    const testutil::LinhaVenda final = LerVenda(venda);
    EXPECT_EQ(final.SAT_STATUS, "ENVIADA");
    EXPECT_TRUE(
        std::filesystem::exists(instalacao.PastaVendas() / (final.SAT_CHAVE + "-nfce.xml")));
    int validas = 0;
    for (const auto& [chave, cStat] : na_autoridade(venda)) {
      if (cStat == 100) {
        ++validas;
        EXPECT_EQ(chave, final.SAT_CHAVE);
      }
    }
    EXPECT_EQ(validas, 1);
  }
}

}  // namespace
}  // namespace tarvik
