#include "cfe/tabela_xml.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tarvik::cfe {
namespace {

constexpr size_t npos = std::string_view::npos;

// Characters that end a tag name (as the text search sees names).
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view(" \t\r\n/<>:=\"'")) table[c] = true;
  return table;
}();
inline bool ends_name(char c) { return kEndsName[static_cast<unsigned char>(c)]; }

// Characters that end an attribute's name: as a tag name's, but a prefix is allowed.
constexpr std::array<bool, 256> kEndsAttribute = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view(" \t\r\n/<>=\"'")) table[c] = true;
  return table;
}();

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// HashNome of a name of n bytes whose first eight (zero past the name) are `head` and
// last eight (zero when shorter than eight) are `tail`, read as little-endian.
uint32_t hash_de(uint64_t head, uint64_t tail, size_t n) {
  // Bit 5, which tells a letter's cases apart, is cleared from every byte.
  constexpr uint64_t kSemCaixa = ~0x2020202020202020ULL;
  uint64_t mixed = ((head & kSemCaixa) ^ ((tail & kSemCaixa) * 31) ^ n) * 0x9E3779B97F4A7C15ULL;
  return static_cast<uint32_t>(mixed >> 32);
}

uint64_t oito_bytes(const char* p) {
  uint64_t bytes;
  std::memcpy(&bytes, p, 8);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  return bytes;
}

}  // namespace

uint32_t HashNome(std::string_view nome) {
  // From the first and last eight bytes and the length.
  uint64_t head = 0, tail = 0;
  size_t n = nome.size();
  if (n >= 8) {
    head = oito_bytes(nome.data());
    tail = oito_bytes(nome.data() + n - 8);
  } else if (n >= 4) {  // two reads that overlap in the middle, where their bytes agree
    uint32_t inicio, fim;
    std::memcpy(&inicio, nome.data(), 4);
    std::memcpy(&fim, nome.data() + n - 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      inicio = __builtin_bswap32(inicio);
      fim = __builtin_bswap32(fim);
    }
    head = inicio | (static_cast<uint64_t>(fim) << (8 * (n - 4)));
  } else {
    for (size_t i = 0; i < n; ++i)
      head |= static_cast<uint64_t>(static_cast<unsigned char>(nome[i])) << (8 * i);
  }
  return hash_de(head, tail, n);
}

namespace {

// HashNome of the name of `tamanho` bytes at `inicio` of `texto`: a short name is read
// with the bytes after it, which are then dropped, when the text goes on that far.
uint32_t hash_no_texto(std::string_view texto, size_t inicio, size_t tamanho) {
  if (tamanho >= 8 || inicio + 8 > texto.size()) return HashNome(texto.substr(inicio, tamanho));
  uint64_t head = oito_bytes(texto.data() + inicio) & ((uint64_t{1} << (8 * tamanho)) - 1);
  return hash_de(head, 0, tamanho);
}

}  // namespace

void EncadearPorBalde(const std::vector<uint32_t>& hashes, std::vector<uint32_t>& primeiros,
                      std::vector<uint32_t>& seguintes) {
  size_t baldes = 64;
  while (baldes < hashes.size()) baldes *= 2;
  primeiros.assign(baldes, UINT32_MAX);
  seguintes.assign(hashes.size(), UINT32_MAX);
  for (size_t i = hashes.size(); i-- > 0;) {  // backwards, so chains run in index order
    uint32_t& primeiro = primeiros[hashes[i] & (baldes - 1)];
    seguintes[i] = primeiro;
    primeiro = static_cast<uint32_t>(i);
  }
}

bool TTabelaXml::Montar(std::string_view texto) {
  texto_ = texto;
  valida_ = false;
  ultimo_desde_ = 0;
  elementos_.clear();
  hashes_.clear();
  fechas_prontas_ = false;
  auto recusa = [this] {
    elementos_.clear();
    hashes_.clear();
    return false;
  };
  const char* p = texto.data();
  const size_t n = texto.size();
  if (n >= UINT32_MAX) return false;
  // A coupon has an element in every 18 bytes or so.
  elementos_.reserve(n / 16 + 16);
  hashes_.reserve(n / 16 + 16);
  std::vector<uint32_t> abertos;  // the open elements, innermost last
  abertos.reserve(32);
  // How many open elements' hashes fall in each slot: most names meet an empty slot
  // and need no look at the open ones.
  std::array<uint32_t, 64> abertos_por_hash{};

  for (size_t at = 0;;) {
    // Contents are mostly short: a few bytes are looked at before memchr.
    size_t perto = std::min(n, at + 16);
    while (at < perto && p[at] != '<') ++at;
    if (at == perto) {
      const void* lt = at < n ? std::memchr(p + at, '<', n - at) : nullptr;
      if (!lt) break;
      at = static_cast<size_t>(static_cast<const char*>(lt) - p);
    }
    size_t i = at + 1;
    if (i >= n) return recusa();
    if (p[i] == '!' || p[i] == '?') {
      // A comment, declaration or CDATA opening: passed over up to its first ">",
      // which no "<" may precede (the text search would take it for a tag).
      const char* gt = static_cast<const char*>(std::memchr(p + i, '>', n - i));
      if (!gt || std::memchr(p + i, '<', static_cast<size_t>(gt - (p + i)))) return recusa();
      at = static_cast<size_t>(gt - p) + 1;
      continue;
    }
    if (p[i] == '/') {  // "</name>", closing the innermost open element
      // Compared with that element's name, which holds no character ending a name:
      // the same as reading the name up to its end.
      if (abertos.empty()) return recusa();
      Elemento& el = elementos_[abertos.back()];
      size_t s = i + 1, e = s + el.tamanho;
      if (e >= n || p[e] != '>' || !MesmoNome({p + s, el.tamanho}, {p + el.inicio + 1, el.tamanho}))
        return recusa();
      el.fecha = static_cast<uint32_t>(at);
      el.fim = static_cast<uint32_t>(e + 1);
      el.depois = static_cast<uint32_t>(elementos_.size());
      --abertos_por_hash[hashes_[abertos.back()] % abertos_por_hash.size()];
      abertos.pop_back();
      at = e + 1;
      continue;
    }
    size_t e = i;
    while (e < n && !ends_name(p[e])) ++e;
    if (e == i || e >= n || e - i > UINT16_MAX) return recusa();
    std::string_view nome(p + i, e - i);
    uint32_t hash = hash_no_texto(texto, i, e - i);
    // Never inside an element of the same name, letter case aside.
    uint32_t& mesmo_slot = abertos_por_hash[hash % abertos_por_hash.size()];
    if (mesmo_slot != 0)
      for (uint32_t aberto : abertos)
        if (hashes_[aberto] == hash && equal_nocase(Nome(aberto), nome)) return recusa();
    // Filled in place: a copy built field by field would be read back before it is
    // stored whole.
    const auto indice = static_cast<uint32_t>(elementos_.size());
    Elemento& el = elementos_.emplace_back();
    el.inicio = static_cast<uint32_t>(at);
    el.tamanho = static_cast<uint16_t>(e - i);
    if (p[e] == '>') {
      el.simples = true;
      el.conteudo = static_cast<uint32_t>(e + 1);
    } else if (p[e] == '/') {
      if (e + 1 >= n || p[e + 1] != '>') return recusa();
      el.vazio = true;
      el.conteudo = el.fecha = el.fim = static_cast<uint32_t>(e + 2);
      el.depois = indice + 1;
    } else if (p[e] == ' ') {
      // Attributes, each name = quoted value; the tag ends at ">".
      size_t k = e;
      for (;;) {
        while (k < n && blank(p[k])) ++k;
        if (k >= n) return recusa();
        if (p[k] == '>') break;
        if (p[k] == '/') {
          if (k + 1 >= n || p[k + 1] != '>') return recusa();
          el.vazio = true;
          break;
        }
        size_t s = k;
        while (k < n && !kEndsAttribute[static_cast<unsigned char>(p[k])]) ++k;
        if (k == s) return recusa();
        while (k < n && blank(p[k])) ++k;
        if (k >= n || p[k] != '=') return recusa();
        ++k;
        while (k < n && blank(p[k])) ++k;
        if (k >= n || (p[k] != '"' && p[k] != '\'')) return recusa();
        const char* fecha = static_cast<const char*>(std::memchr(p + k + 1, p[k], n - k - 1));
        if (!fecha || std::memchr(p + k + 1, '<', static_cast<size_t>(fecha - (p + k + 1))))
          return recusa();
        k = static_cast<size_t>(fecha - p) + 1;
        if (k < n && p[k] != '>' && p[k] != '/' && !blank(p[k])) return recusa();
      }
      el.atributos = true;
      el.conteudo = static_cast<uint32_t>(k + 1 + el.vazio);
      if (el.vazio) {
        el.fecha = el.fim = el.conteudo;
        el.depois = indice + 1;
      }
    } else {
      return recusa();
    }
    if (!el.vazio) {
      abertos.push_back(indice);
      ++mesmo_slot;
    }
    at = el.conteudo;
    hashes_.push_back(hash);
  }
  if (!abertos.empty()) return recusa();
  EncadearPorBalde(hashes_, primeiros_, seguintes_);
  anteriores_.assign(hashes_.size(), UINT32_MAX);
  for (uint32_t i = 0; i < seguintes_.size(); ++i)
    if (seguintes_[i] != UINT32_MAX) anteriores_[seguintes_[i]] = i;
  dicas_.assign(primeiros_.size(), UINT32_MAX);
  valida_ = true;
  return true;
}

size_t TTabelaXml::ElementoDe(std::string_view vista) const {
  if (!valida_) return kNenhum;
  if (vista.data() == texto_.data() && vista.size() == texto_.size()) return kTodo;
  if (vista.data() < texto_.data() || vista.data() + vista.size() > texto_.data() + texto_.size())
    return kNenhum;
  auto inicio = static_cast<size_t>(vista.data() - texto_.data());
  size_t i = PrimeiroDesde(inicio);
  if (i < elementos_.size() && elementos_[i].inicio == inicio &&
      elementos_[i].fim - elementos_[i].inicio == vista.size())
    return i;
  return kNenhum;
}

const std::vector<uint32_t>& TTabelaXml::Fechas() const {
  if (fechas_prontas_) return fechas_;
  // An element's end tag comes after those of the elements inside it and before the
  // start of the next element outside it.
  fechas_.clear();
  std::vector<uint32_t> abertos;
  for (size_t k = 0; k <= elementos_.size(); ++k) {
    while (!abertos.empty() && (k == elementos_.size() || elementos_[abertos.back()].depois <= k)) {
      fechas_.push_back(elementos_[abertos.back()].fecha);
      abertos.pop_back();
    }
    if (k < elementos_.size() && !elementos_[k].vazio) abertos.push_back(static_cast<uint32_t>(k));
  }
  fechas_prontas_ = true;
  return fechas_;
}

size_t TTabelaXml::PrimeiroDesde(size_t at) const {
  size_t i = ultimo_desde_;
  if (i > elementos_.size() || (i > 0 && elementos_[i - 1].inicio >= at)) i = 0;
  // The elements before i begin before `at`, and the answer is mostly near: steps
  // doubling from i, then a binary search in the last one.
  size_t fim = i;
  for (size_t passo = 1; fim < elementos_.size() && elementos_[fim].inicio < at; passo *= 2) {
    i = fim + 1;
    fim = std::min(elementos_.size(), fim + passo);
  }
  auto it = std::lower_bound(elementos_.begin() + static_cast<std::ptrdiff_t>(i),
                             elementos_.begin() + static_cast<std::ptrdiff_t>(fim), at,
                             [](const Elemento& el, size_t at) { return el.inicio < at; });
  return ultimo_desde_ = static_cast<size_t>(it - elementos_.begin());
}

size_t TTabelaXml::Procurar(std::string_view vista, std::string_view tag) const {
  const char* p = texto_.data();
  auto a = static_cast<size_t>(vista.data() - p);
  size_t b = a + vista.size();
  if (tag.size() > 1 && tag[1] == '/') {
    // An element's own end tag, looked for from its start tag: no element inside it has
    // its name, so the first such end tag is its own.
    size_t de = PrimeiroDesde(a);
    if (de < elementos_.size() && elementos_[de].inicio == a && !elementos_[de].vazio &&
        tag.size() == elementos_[de].tamanho + 3u && tag.back() == '>' &&
        MesmoNome(tag.substr(2, elementos_[de].tamanho), Nome(de)))
      return elementos_[de].fecha + tag.size() <= b ? elementos_[de].fecha - a : npos;
    // Only an end tag's "<" is followed by "/".
    const std::vector<uint32_t>& fechas = Fechas();
    auto it = std::lower_bound(fechas.begin(), fechas.end(), a);
    for (; it != fechas.end() && *it + tag.size() <= b; ++it)
      if ((tag.size() < 3 || p[*it + 2] == tag[2]) &&
          std::memcmp(p + *it, tag.data(), tag.size()) == 0)
        return *it - a;
    return npos;
  }
  // A start tag: when the tag holds the whole name, only elements of that name.
  size_t e = 1;
  while (e < tag.size() && !ends_name(tag[e])) ++e;
  bool nome_inteiro = e < tag.size();
  size_t de = PrimeiroDesde(a);
  auto confere = [&](size_t i) {
    return p[elementos_[i].inicio + 1] == tag[1] &&
           std::memcmp(p + elementos_[i].inicio, tag.data(), tag.size()) == 0;
  };
  if (nome_inteiro) {
    size_t achado = npos;
    Percorrer(de, elementos_.size(), HashNome(tag.substr(1, e - 1)), e - 1, [&](size_t i) {
      if (elementos_[i].inicio + tag.size() > b) return true;
      if (!confere(i)) return false;
      achado = elementos_[i].inicio - a;
      return true;
    });
    return achado;
  }
  for (size_t i = de; i < elementos_.size() && elementos_[i].inicio + tag.size() <= b; ++i)
    if (confere(i)) return elementos_[i].inicio - a;
  return npos;
}

}  // namespace tarvik::cfe
