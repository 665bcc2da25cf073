// Idle and slow clients on the real service binary: hundreds of connections that send
// nothing, trickle their headers or trickle their body hold the server no longer than
// its limits, and the issue road answers all the while.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testutil/esperar.h"
#include "testutil/firebird.h"
#include "testutil/instalacao.h"
#include "testutil/vendas_erp.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Lentidao { Ociosa, Cabecalho, Corpo };

// One client connection that sends its request a byte at a time. Connecting does not
// wait; the test paces the connections so that none overflows the listen queue (the
// kernel would keep such a client connected on its side only, which holds nothing of
// the server's and would read as a connection the server failed to drop).
class ClienteLento {
 public:
  explicit ClienteLento(Lentidao lentidao) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(testutil::Instalacao::PortaPadrao()));
    inet_pton(AF_INET, "127.0.0.1", &endereco.sin_addr);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco));
    if (lentidao == Lentidao::Cabecalho)
      pendente_ = "POST /Sat HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: " + std::string(200, 'a');
    if (lentidao == Lentidao::Corpo) {
      const std::string corpo =
          R"({"codmov": 999999, "empresa": "1")" + std::string(300, ' ') + "}";
      inicio_ =
          "POST /Sat HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(corpo.size()) + "\r\n\r\n";
      pendente_ = corpo;
    }
  }
  ~ClienteLento() { ::close(fd_); }
  ClienteLento(const ClienteLento&) = delete;
  ClienteLento& operator=(const ClienteLento&) = delete;

  // Completes the connection, then sends the next byte, if any; notes when the server
  // has closed the connection.
  void Gotejar() {
    if (fechada_) return;
    if (!conectada_) {
      pollfd p{fd_, POLLOUT, 0};
      int erro = 0;
      socklen_t tamanho = sizeof(erro);
      if (::poll(&p, 1, 0) != 1) return;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &erro, &tamanho);
      if (erro != 0) return;  // refused: counted as never connected
      conectada_ = true;
      ::send(fd_, inicio_.data(), inicio_.size(), MSG_NOSIGNAL);
    }
    char lido;
    ssize_t n = ::recv(fd_, &lido, 1, MSG_PEEK);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      fechada_ = true;
      return;
    }
    if (!pendente_.empty() && ::send(fd_, pendente_.data(), 1, MSG_NOSIGNAL) == 1)
      pendente_.erase(0, 1);
  }
  bool Conectada() const { return conectada_; }
  bool Fechada() const { return fechada_; }

 private:
  int fd_ = -1;
  bool conectada_ = false;
  bool fechada_ = false;
  std::string inicio_;    // sent at once when connected
  std::string pendente_;  // sent a byte at a time
};

TEST(ClientesLentos, HoldTheServerNoLongerThanItsLimitsAndTheIssueRoadAnswers) {
  TARVIK_REQUIRE_FIREBIRD();
  testutil::Instalacao instalacao;
  // Silent 2 s, or not whole 4 s after the start: dropped. Bytes every 0.5 s keep a
  // client from ever being silent, so only the request's own deadline ends it.
  instalacao.EscreverIni("", "[Servidor]\r\nTempoOcioso=2\r\nTempoRequisicao=4\r\n");
  instalacao.Iniciar();
  testutil::CopiarVenda152(6501);

  std::vector<std::unique_ptr<ClienteLento>> clientes;
  for (Lentidao lentidao : {Lentidao::Ociosa, Lentidao::Cabecalho, Lentidao::Corpo})
    for (int i = 0; i < 200; ++i) {
      clientes.push_back(std::make_unique<ClienteLento>(lentidao));
      std::this_thread::sleep_for(2ms);
    }
  std::atomic<int> conectadas = 0;
  std::jthread gotejador([&](std::stop_token parar) {
    while (!parar.stop_requested()) {
      int n = 0;
      for (const auto& cliente : clientes) {
        cliente->Gotejar();
        n += cliente->Conectada();
      }
      conectadas = n;
      std::this_thread::sleep_for(500ms);
    }
  });
  ASSERT_TRUE(testutil::EsperarAte([&] { return conectadas == 600; }, 15s))
      << conectadas << " of 600 slow clients connected";
  const auto inicio = Clock::now();

  // The issue road while the slow clients are held (under the deadline).
  httplib::Result conexao = instalacao.Get("/Sat/ConexaoBD");
  httplib::Result emissao = instalacao.Post("/Sat", R"({"codmov": 6501})");
  const auto respondida = Clock::now();
  ASSERT_TRUE(conexao && emissao);
  EXPECT_EQ(conexao->status, 201) << conexao->body;
  EXPECT_EQ(emissao->status, 201) << emissao->body;
  EXPECT_EQ(testutil::LerVenda(6501).SAT_STATUS, "ENVIADA");
  EXPECT_LT(respondida - inicio, 3s) << "the issue road waited for the slow clients";

  // Every slow client is dropped by the deadline (with a margin for the trickle).
  std::this_thread::sleep_for(6s - (Clock::now() - inicio));
  gotejador.request_stop();
  gotejador.join();
  int abertas = 0;
  for (const auto& cliente : clientes) {
    cliente->Gotejar();
    abertas += !cliente->Fechada();
  }
  EXPECT_EQ(abertas, 0) << "of " << clientes.size() << " slow clients still held";
}

}  // namespace
}  // namespace tarvik
