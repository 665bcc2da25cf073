// The messages between TPdvSATProcesso and the worker process that holds the SAT
// library. A message is a 32-bit length and a body. A request's body is the
// operation and its arguments in order; a reply's body is its kind and one text:
// the library's answer or an error message, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sat/comando.h"

namespace tarvik::sat::processo {

// A command's operation is its number (Comando); the others follow.
inline constexpr uint8_t kCarregar = 100;     // model, library path
inline constexpr uint8_t kDescarregar = 101;  // then the worker ends

inline constexpr uint8_t kResposta = 0;
inline constexpr uint8_t kErro = 1;  // the message of the EPdvSATErro raised

// Bodies beyond this are refused: a length that large is a broken channel.
inline constexpr uint32_t kTamanhoMaximo = 256u << 20;
inline constexpr size_t kTamanhoCabecalho = 4;

// Builds one message; Mensagem() gives it with its length in front.
class Escritor {
 public:
  explicit Escritor(uint8_t tipo);
  Escritor& Inteiro(int32_t valor);
  Escritor& Texto(std::string_view texto);
  const std::string& Mensagem();

 private:
  std::string bytes_;
};

// The length of the body that the header announces.
uint32_t TamanhoCorpo(const char (&cabecalho)[kTamanhoCabecalho]);

// Reads a body in order; a body too short for what is asked raises EPdvSATErro.
class Leitor {
 public:
  explicit Leitor(std::string_view corpo);
  uint8_t tipo() const { return tipo_; }
  int32_t Inteiro();
  std::string Texto();
  // The text in place: valid while the body is.
  std::string_view TextoVista();

 private:
  std::string_view Tomar(size_t tamanho);
  std::string_view resto_;
  uint8_t tipo_ = 0;
};

static_assert(kNumeroComandos < kCarregar);

// A command's request: its number, then each argument (an integer as 32 bits, a text
// as its length and bytes) in the row's order.
Escritor PedidoComando(Comando comando, Argumentos argumentos);

// The arguments of `comando`, read from the rest of `pedido` by its row into
// `valores`; its texts point into the body.
Argumentos LerArgumentos(Comando comando, Leitor& pedido,
                         std::array<Argumento, kMaximoArgumentos>& valores);

}  // namespace tarvik::sat::processo
