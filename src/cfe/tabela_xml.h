// TTabelaXml: the tags of a text in one forward pass, as a flat table of elements in
// text order (names as views, subtree extent, content span). Built only for text where
// every "<" opens a tag it records, so that a search of the text for a tag can be
// answered from the table exactly as the text search would answer it. Anything else
// (a name with a prefix, tags that do not nest, an element inside one of the same
// name, a "<" inside markup) is refused and the caller searches the text instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cfe/mesmo_nome.h"

namespace tarvik::cfe {

// A hash of a tag name that ignores ASCII letter case.
uint32_t HashNome(std::string_view nome);

// Chains the indices of `hashes` by bucket (hash modulo a power of two at least their
// count), in index order: primeiros[bucket] is the first, seguintes[i] the one after
// i; UINT32_MAX ends a chain.
void EncadearPorBalde(const std::vector<uint32_t>& hashes, std::vector<uint32_t>& primeiros,
                      std::vector<uint32_t>& seguintes);

class TTabelaXml {
 public:
  struct Elemento {
    uint32_t inicio;         // the "<" of the start tag
    uint32_t conteudo;       // past the start tag's ">"
    uint32_t fecha;          // the "<" of the end tag (conteudo when self-closing)
    uint32_t fim;            // past the end tag's ">"
    uint32_t depois;         // index of the first element after this one's subtree
    uint16_t tamanho;        // of the name, which follows inicio + 1
    bool simples = false;    // the start tag is "<name>"
    bool vazio = false;      // self-closing: "<name/>", "<name a='1'/>"
    bool atributos = false;  // a blank follows the name in the start tag
  };

  // Builds the table of `texto`; false (and an empty table) when it is refused.
  bool Montar(std::string_view texto);
  bool Valida() const { return valida_; }

  const std::vector<Elemento>& Elementos() const { return elementos_; }
  std::string_view Nome(size_t i) const {
    return texto_.substr(elementos_[i].inicio + 1, elementos_[i].tamanho);
  }
  uint32_t Hash(size_t i) const { return hashes_[i]; }

  // The element whose text is exactly `vista` (a view of the text): kTodo for the
  // whole text, kNenhum when no element spans it.
  static constexpr size_t kTodo = SIZE_MAX - 1;
  static constexpr size_t kNenhum = SIZE_MAX;
  size_t ElementoDe(std::string_view vista) const;

  // Calls `visita(i)` for the elements i in [de, ate) whose name hashes as `hash` and
  // has `tamanho` characters, in text order, until it returns true; that index, or
  // kNenhum. Valida() must hold.
  template <class Visita>
  size_t Percorrer(size_t de, size_t ate, uint32_t hash, size_t tamanho, Visita visita) const {
    auto confere = [&](size_t i) {
      return hashes_[i] == hash && elementos_[i].tamanho == tamanho && visita(i);
    };
    // Through the chain of the name's bucket, from the last place a search began
    // before `de`: groups are mostly read in text order.
    size_t balde = hash & (primeiros_.size() - 1);
    uint32_t& dica = dicas_[balde];
    uint32_t i = dica < de ? dica : primeiros_[balde];
    for (; i < de; i = seguintes_[i]) dica = i;
    for (; i < ate; i = seguintes_[i])
      if (confere(i)) return i;
    return kNenhum;
  }

  // No element in [de, i) has a name that hashes as element i's. Valida() must hold.
  bool PrimeiroDoHash(size_t de, size_t i) const {
    return anteriores_[i] == UINT32_MAX || anteriores_[i] < de;
  }

  // texto.find(tag) over `vista`, a view of the text, for a `tag` that begins with "<".
  size_t Procurar(std::string_view vista, std::string_view tag) const;

 private:
  // The first element that begins at or after `at` (the count when none), looked for
  // from the last answer on.
  size_t PrimeiroDesde(size_t at) const;
  // The end tags' places, in text order; laid out when first asked for.
  const std::vector<uint32_t>& Fechas() const;

  std::string_view texto_;
  bool valida_ = false;
  std::vector<Elemento> elementos_;
  std::vector<uint32_t> hashes_;
  mutable std::vector<uint32_t> fechas_;
  mutable bool fechas_prontas_ = false;
  // Elements chained by bucket of their name's hash, in text order (UINT32_MAX ends).
  std::vector<uint32_t> primeiros_;
  std::vector<uint32_t> seguintes_;
  std::vector<uint32_t> anteriores_;     // the one before in the chain
  mutable std::vector<uint32_t> dicas_;  // per bucket: an element before the last search
  mutable size_t ultimo_desde_ = 0;      // PrimeiroDesde's last answer
};

}  // namespace tarvik::cfe
