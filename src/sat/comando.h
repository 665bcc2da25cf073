// The device commands as values, made from the table in comandos.h: their numbers,
// what each takes and which time limit it has, and the arguments of one call.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <variant>

#include "sat/comandos.h"

namespace tarvik::sat {

// In the table's order; the number is also the worker's request code.
enum class Comando : uint8_t {
#define TARVIK_SAT_NOME(nome, ...) nome,
  TARVIK_SAT_COMANDOS(TARVIK_SAT_NOME)
#undef TARVIK_SAT_NOME
};

// The worker setting that limits the call (TPdvSATProcessoConfig).
enum class Prazo : uint8_t { TempoLimite, TempoLimiteVenda };
enum class Presenca : uint8_t { Obrigatoria, Opcional };
enum class TipoArgumento : uint8_t { Inteiro, Texto };

// One argument of a call: an integer (the session number among them) or a text,
// 8-bit and passed on byte for byte. A text must outlive the call.
using Argumento = std::variant<int32_t, std::string_view>;
using Argumentos = std::span<const Argumento>;

namespace detalhe {

template <typename P>
constexpr TipoArgumento Tipo() {
  static_assert(std::same_as<P, int> || std::same_as<P, const char*>,
                "an export takes int and const char* only");
  return std::same_as<P, int> ? TipoArgumento::Inteiro : TipoArgumento::Texto;
}

// A caller's value fits parameter P: an integer for int, a text for const char*.
template <typename P, typename A>
concept ValorPara = (std::same_as<P, int> && std::integral<A> && !std::same_as<A, bool>) ||
                    (std::same_as<P, const char*> &&
                     std::convertible_to<const A&, std::string_view>);

template <typename Assinatura>
struct Parametros;

template <typename... P>
struct Parametros<const char*(P...)> {
  static_assert(sizeof...(P) > 0, "the session number comes first");
  static constexpr TipoArgumento kTipos[sizeof...(P)] = {Tipo<P>()...};
  static_assert(kTipos[0] == TipoArgumento::Inteiro, "the session number comes first");

  template <typename... A>
  static constexpr bool Aceita() {
    if constexpr (sizeof...(A) != sizeof...(P))
      return false;
    else
      return (ValorPara<P, A> && ...);
  }
};

}  // namespace detalhe

// The C type of command C's export.
template <Comando C>
struct Export;
#define TARVIK_SAT_EXPORT(nome, prazo, presenca, assinatura) \
  template <>                                                \
  struct Export<Comando::nome> {                             \
    using Tipo = assinatura;                                 \
  };
TARVIK_SAT_COMANDOS(TARVIK_SAT_EXPORT)
#undef TARVIK_SAT_EXPORT

// Values `A` a caller may pass to command C, one per parameter, in order.
template <Comando C, typename... A>
concept ArgumentosDe = detalhe::Parametros<typename Export<C>::Tipo>::template Aceita<A...>();

struct DescricaoComando {
  const char* nome;  // NUL-terminated, for the library look-up
  Prazo prazo;
  Presenca presenca;
  std::span<const TipoArgumento> argumentos;
};

inline constexpr DescricaoComando kComandos[] = {
#define TARVIK_SAT_DESCRICAO(nome, prazo, presenca, assinatura) \
  {#nome, Prazo::prazo, Presenca::presenca, detalhe::Parametros<assinatura>::kTipos},
    TARVIK_SAT_COMANDOS(TARVIK_SAT_DESCRICAO)
#undef TARVIK_SAT_DESCRICAO
};

inline constexpr size_t kNumeroComandos = std::size(kComandos);
inline constexpr size_t kMaximoArgumentos =
    std::ranges::max(kComandos, {}, [](const DescricaoComando& d) {
      return d.argumentos.size();
    }).argumentos.size();

constexpr const DescricaoComando& Descricao(Comando comando) {
  return kComandos[static_cast<size_t>(comando)];
}

// True when `argumentos` are as many as the command takes, each of its kind.
constexpr bool Combinam(Comando comando, Argumentos argumentos) {
  std::span<const TipoArgumento> tipos = Descricao(comando).argumentos;
  return std::ranges::equal(tipos, argumentos, {}, {}, [](const Argumento& a) {
    return std::holds_alternative<int32_t>(a) ? TipoArgumento::Inteiro : TipoArgumento::Texto;
  });
}

}  // namespace tarvik::sat
