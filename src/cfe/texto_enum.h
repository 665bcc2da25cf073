// A code table: for each member of an enumeration, its code in the XML and, where the
// enumeration has them, its display text. Both directions of a conversion come from
// the one table, found by overload: `std::span<const TTextoEnum<E>> Textos(E)` is
// declared beside each enumeration.
#pragma once

#include <span>
#include <string_view>

#include "base/text.h"

namespace tarvik::cfe {

// Which way a row is used.
enum class TUso {
  kAmbos,    // the member is written as this code and the code reads as the member
  kEscrita,  // only written: the code reads as another member
  kLeitura,  // only read: the member is written as another code
};

template <class E>
struct TTextoEnum {
  E valor;
  std::string_view codigo;
  std::string_view descricao = {};
  TUso uso = TUso::kAmbos;
};

// The member's code; empty for a value outside the table.
template <class E>
std::string_view Codigo(E valor) {
  for (const TTextoEnum<E>& t : Textos(valor))
    if (t.valor == valor && t.uso != TUso::kLeitura) return t.codigo;
  return {};
}

// The member's display text; empty where there is none.
template <class E>
std::string_view Descricao(E valor) {
  for (const TTextoEnum<E>& t : Textos(valor))
    if (t.valor == valor && t.uso != TUso::kLeitura) return t.descricao;
  return {};
}

// The member a code reads as, letter case ignored; an unknown code gives the table's
// first member with ok false.
template <class E>
E ValorDoCodigo(bool& ok, std::string_view codigo) {
  std::span<const TTextoEnum<E>> textos = Textos(E{});
  for (const TTextoEnum<E>& t : textos) {
    if (t.uso != TUso::kEscrita && base::SameText(codigo, t.codigo)) {
      ok = true;
      return t.valor;
    }
  }
  ok = false;
  return textos.front().valor;
}

}  // namespace tarvik::cfe
