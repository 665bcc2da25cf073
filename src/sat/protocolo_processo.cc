/*
 * Encodes and decodes the messages of the worker protocol. Escritor reserves room for the length
 * header and appends the kind byte, then each integer or length-prefixed text; it fills the header
 * only when Mensagem is called. Leitor consumes a body front to back and takes the kind byte at
 * construction. PedidoComando and LerArgumentos pair these with a command's argument row, so both
 * sides agree on argument order and types.
 */
#include "sat/protocolo_processo.h"

#include "sat/erro.h"

namespace tarvik::sat::processo {
namespace {

// Little-endian whatever the host's byte order: 258 is written as the bytes 02 01 00 00.
void PutU32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

// Four zero bytes hold the place of the length until Mensagem fills it.
Escritor::Escritor(uint8_t tipo) {
  bytes_.assign(kTamanhoCabecalho, '\0');
  bytes_.push_back(static_cast<char>(tipo));
}

Escritor& Escritor::Inteiro(int32_t valor) {
  PutU32(bytes_, static_cast<uint32_t>(valor));
  return *this;
}

Escritor& Escritor::Texto(std::string_view texto) {
  PutU32(bytes_, static_cast<uint32_t>(texto.size()));
  bytes_.append(texto);
  return *this;
}

// The length counts the body only, kind byte included: a kind plus one empty text gives 1 + 4 = 5.
// The header is recomputed on every call, so appending after a call and calling again stays
// consistent.
const std::string& Escritor::Mensagem() {
  std::string tamanho;
  PutU32(tamanho, static_cast<uint32_t>(bytes_.size() - kTamanhoCabecalho));
  bytes_.replace(0, kTamanhoCabecalho, tamanho);
  return bytes_;
}

uint32_t TamanhoCorpo(const char (&cabecalho)[kTamanhoCabecalho]) {
  return GetU32(std::string_view(cabecalho, kTamanhoCabecalho));
}

// A body with no bytes raises at once, since the kind byte is taken here.
Leitor::Leitor(std::string_view corpo) : resto_(corpo) {
  tipo_ = static_cast<uint8_t>(Tomar(1)[0]);
}

std::string_view Leitor::Tomar(size_t tamanho) {
  if (resto_.size() < tamanho) throw EPdvSATErro("Mensagem incompleta do processo do SAT");
  std::string_view parte = resto_.substr(0, tamanho);
  resto_.remove_prefix(tamanho);
  return parte;
}

int32_t Leitor::Inteiro() { return static_cast<int32_t>(GetU32(Tomar(4))); }

// Reads a four-byte length, then exactly that many bytes; it raises if either read is cut short.
std::string_view Leitor::TextoVista() { return Tomar(GetU32(Tomar(4))); }

std::string Leitor::Texto() { return std::string(TextoVista()); }

Escritor PedidoComando(Comando comando, Argumentos argumentos) {
  Escritor pedido(static_cast<uint8_t>(comando));
  for (const Argumento& argumento : argumentos) {
    if (const int32_t* inteiro = std::get_if<int32_t>(&argumento))
      pedido.Inteiro(*inteiro);
    else
      pedido.Texto(std::get<std::string_view>(argumento));
  }
  return pedido;
}

Argumentos LerArgumentos(Comando comando, Leitor& pedido,
                         std::array<Argumento, kMaximoArgumentos>& valores) {
  // The row decides each argument's type, so this reading order must match the writing order of
  // PedidoComando. The result views valores, and its texts point into the body.
  std::span<const TipoArgumento> tipos = Descricao(comando).argumentos;
  for (size_t i = 0; i < tipos.size(); ++i) {
    if (tipos[i] == TipoArgumento::Inteiro)
      valores[i] = pedido.Inteiro();
    else
      valores[i] = pedido.TextoVista();
  }
  return Argumentos(valores.data(), tipos.size());
}

}  // namespace tarvik::sat::processo
