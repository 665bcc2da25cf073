// A group of the layout described as tables, once for both the writer and the reader:
// its elements (tag, layout ID, field kind, sizes, occurrence, the member of the model
// that holds the value) and, where the group holds one of several subgroups, each
// subgroup with the codes that select it and the elements it holds. The reader reads
// every element of a group; the writer writes the elements of the selected subgroup.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/currency.h"
#include "cfe/conversao.h"

namespace tarvik::cfe {

// The group and the type of a member pointer.
template <class M>
struct TMembro;
template <class G, class V>
struct TMembro<V G::*> {
  using Grupo = G;
  using Valor = V;
};
template <auto M>
using TGrupoDe = typename TMembro<decltype(M)>::Grupo;

// An enumerated member, written and read through its code table.
template <class G>
struct TCodificado {
  std::string_view (*codigo)(const G&);
  void (*ler)(G&, std::string_view);
  bool numerico;  // read as the number its digits spell: "0102" reads as "102"
};

template <auto M>
constexpr TCodificado<TGrupoDe<M>> Codificado(bool numerico = false) {
  using G = TGrupoDe<M>;
  using E = typename TMembro<decltype(M)>::Valor;
  return {[](const G& g) { return Codigo(g.*M); },
          [](G& g, std::string_view codigo) {
            bool ok;
            g.*M = ValorDoCodigo<E>(ok, codigo);
          },
          numerico};
}

// The member of the model an element holds. Built implicitly, so that a table row names
// the member itself.
template <class G>
struct TCampo {
  enum class Tipo { kMoeda, kInteiro, kTexto, kCodigo };

  constexpr TCampo(base::Currency G::*m) : tipo(Tipo::kMoeda), moeda(m) {}
  constexpr TCampo(int G::*m) : tipo(Tipo::kInteiro), inteiro(m) {}
  constexpr TCampo(std::string G::*m) : tipo(Tipo::kTexto), texto(m) {}
  constexpr TCampo(TCodificado<G> c) : tipo(Tipo::kCodigo), codificado(c) {}

  Tipo tipo;
  base::Currency G::*moeda = nullptr;
  int G::*inteiro = nullptr;
  std::string G::*texto = nullptr;
  TCodificado<G> codificado = {};
};

// When an element of the selected subgroup is written.
enum class TQuando {
  kSempre,
  kCompleto,       // only in the full coupon: values the device fills in
  kPorAliquota,    // where the subgroup chooses a base: when no quantity is given
  kPorQuantidade,  // where the subgroup chooses a base: when a quantity is given
};

template <class G>
struct TElemento {
  std::string_view tag;
  std::string_view id;  // of the layout, named in alerts
  TTipoCampo tipo;
  int min, max;
  int ocorrencias;  // 1 required, 0 optional
  TCampo<G> campo;
  std::string_view descricao;
  TQuando quando = TQuando::kSempre;
  bool (*valido)(const G&) = nullptr;  // false: "Conteúdo inválido" is alerted
};

// The elements of a table named by their tags ("CST vBC pPIS"), as bits by row. An
// unknown tag does not compile.
template <class G, size_t N>
consteval unsigned Elementos(const TElemento<G> (&tabela)[N], std::string_view tags) {
  static_assert(N <= 32);
  unsigned bits = 0;
  while (!tags.empty()) {
    size_t fim = tags.find(' ');
    std::string_view tag = tags.substr(0, fim);
    size_t i = 0;
    while (tabela[i].tag != tag) ++i;  // past the end: not a constant expression
    bits |= 1u << i;
    tags = fim == std::string_view::npos ? std::string_view() : tags.substr(fim + 1);
  }
  return bits;
}

// The members, by ordinal, whose code selects a subgroup.
class TCodigos {
 public:
  constexpr TCodigos() = default;
  constexpr TCodigos(std::initializer_list<int> codigos) {
    for (int c : codigos) codigos_[tamanho_++] = c;  // more than fit: not a constant
  }
  constexpr bool empty() const { return tamanho_ == 0; }
  constexpr bool Contem(int codigo) const {
    for (size_t i = 0; i < tamanho_; ++i)
      if (codigos_[i] == codigo) return true;
    return false;
  }

 private:
  std::array<int, 8> codigos_{};
  size_t tamanho_ = 0;
};

// The coded member that selects a subgroup, and the issuer's regime under which it
// does (any, when none is named).
template <class G>
struct TSeletor {
  int (*ordinal)(const G&) = nullptr;
  std::optional<TRegTrib> regime = std::nullopt;
};

template <auto M>
constexpr TSeletor<TGrupoDe<M>> Seletor(std::optional<TRegTrib> regime = std::nullopt) {
  return {[](const TGrupoDe<M>& g) { return static_cast<int>(g.*M); }, regime};
}

// How the elements with a base (kPorAliquota, kPorQuantidade) are chosen.
enum class TEscolha {
  kNenhuma,           // all are written
  kUmaBase,           // the quantity ones when one is above zero, else the rate ones
  kUmaBaseComAlerta,  // and an alert when rate and quantity are both given
};

template <class G>
struct TSubgrupo {
  std::string_view nome;
  std::string_view id;
  TSeletor<G> seletor;
  TCodigos codigos;    // none: whatever no earlier subgroup took
  unsigned elementos;  // Elementos(...)
  TEscolha escolha = TEscolha::kNenhuma;
  std::string_view descricao = {};  // named in the alert of kUmaBaseComAlerta
};

template <class G>
struct TGrupo {
  std::string_view nome;
  std::string_view id;
  std::span<const TElemento<G>> elementos;  // each once, in the layout's order
  std::span<const TSubgrupo<G>> subgrupos;  // none: every element goes into the group
  TEscolha escolha = TEscolha::kNenhuma;  // without subgroups, and no alert: that names a subgroup
  bool somente_com_valor = false;         // left out unless an amount is above zero
};

}  // namespace tarvik::cfe
