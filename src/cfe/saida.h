// TSaida: a text that is only appended to, grown in chunks so that a write is a
// bounds check and a copy, without a library call per piece.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvik::cfe {

// Copies `n` bytes; the short texts of markup (names, numbers) without a libc call.
inline void CopiarCurto(char* destino, const char* origem, size_t n) {
  if (n >= 8 && n <= 16) {  // two overlapping words
    uint64_t inicio, fim;
    std::memcpy(&inicio, origem, 8);
    std::memcpy(&fim, origem + n - 8, 8);
    std::memcpy(destino, &inicio, 8);
    std::memcpy(destino + n - 8, &fim, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t inicio, fim;
    std::memcpy(&inicio, origem, 4);
    std::memcpy(&fim, origem + n - 4, 4);
    std::memcpy(destino, &inicio, 4);
    std::memcpy(destino + n - 4, &fim, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) destino[i] = origem[i];
  } else {
    std::memcpy(destino, origem, n);
  }
}

class TSaida {
 public:
  // Room for `n` characters in all, taken as the text grows.
  void Reservar(size_t n) { texto_.reserve(n); }

  // Grows the text by `n` characters; where to write them.
  char* Estender(size_t n) {
    if (texto_.size() - usado_ < n) crescer(n);
    char* p = texto_.data() + usado_;
    usado_ += n;
    return p;
  }
  void Acrescentar(std::string_view s) { CopiarCurto(Estender(s.size()), s.data(), s.size()); }
  void Acrescentar(char c) { *Estender(1) = c; }

  std::string_view Texto() const { return {texto_.data(), usado_}; }
  // Keeps the first `n` characters (n <= Texto().size()).
  void Truncar(size_t n) { usado_ = n; }
  // Takes out `n` characters at `pos` (pos + n <= Texto().size()).
  void Apagar(size_t pos, size_t n) {
    std::memmove(texto_.data() + pos, texto_.data() + pos + n, usado_ - pos - n);
    usado_ -= n;
  }
  void Limpar() { usado_ = 0; }
  // The text, moved out; the output is left empty.
  std::string Extrair() {
    texto_.resize(usado_);
    std::string texto = std::move(texto_);
    texto_.clear();
    usado_ = 0;
    return texto;
  }

 private:
  // The string's size is the room written so far or ready for writing: zeros are
  // filled a chunk at a time up to the capacity, past which the string doubles.
  void crescer(size_t n) {
    texto_.resize(std::max(usado_ + n, std::min(texto_.capacity(), usado_ + 1024)));
  }

  std::string texto_;
  size_t usado_ = 0;
};

}  // namespace tarvik::cfe
