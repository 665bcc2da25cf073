#include "sat/protocolo_processo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sat/erro.h"

namespace tarvik::sat::processo {
namespace {

// The body of a whole message.
std::string Corpo(Escritor& escritor) { return escritor.Mensagem().substr(kTamanhoCabecalho); }

// Every command's request, written by the service's side, reads back on the worker's
// side as the same command with the same arguments.
TEST(ProtocoloProcessoTest, EveryCommandsRequestReadsBack) {
  for (size_t i = 0; i < kNumeroComandos; ++i) {
    auto comando = static_cast<Comando>(i);
    SCOPED_TRACE(Descricao(comando).nome);
    std::vector<std::string> textos;
    textos.reserve(kMaximoArgumentos);  // the arguments point into them
    std::vector<Argumento> enviados;
    for (TipoArgumento tipo : Descricao(comando).argumentos) {
      if (tipo == TipoArgumento::Inteiro) {
        enviados.emplace_back(int32_t(-7 - static_cast<int>(enviados.size())));
      } else {
        textos.push_back(std::string("texto|\0|", 8) + std::to_string(enviados.size()));
        enviados.emplace_back(std::string_view(textos.back()));
      }
    }
    Escritor escritor = PedidoComando(comando, enviados);
    std::string corpo = Corpo(escritor);
    Leitor pedido(corpo);
    EXPECT_EQ(pedido.tipo(), i);
    std::array<Argumento, kMaximoArgumentos> valores;
    Argumentos lidos = LerArgumentos(comando, pedido, valores);
    EXPECT_TRUE(std::equal(lidos.begin(), lidos.end(), enviados.begin(), enviados.end()));
    EXPECT_THROW(pedido.Inteiro(), EPdvSATErro);  // nothing left
  }
}

TEST(ProtocoloProcessoTest, ShortRequestRaises) {
  Escritor escritor(static_cast<uint8_t>(Comando::EnviarDadosVenda));
  escritor.Inteiro(1).Texto("cod");
  std::string corpo = Corpo(escritor);
  Leitor pedido(corpo);
  std::array<Argumento, kMaximoArgumentos> valores;
  EXPECT_THROW(LerArgumentos(Comando::EnviarDadosVenda, pedido, valores), EPdvSATErro);
}

}  // namespace
}  // namespace tarvik::sat::processo
