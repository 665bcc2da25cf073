#include "cfe/xml_scanner.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/code_page.h"
#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/aparar.h"
#include "cfe/tabela_xml.h"

namespace tarvik::cfe {
namespace {

constexpr size_t npos = std::string_view::npos;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Characters that end a tag name.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view(" \t\r\n/<>:=\"'")) table[c] = true;
  return table;
}();
inline bool ends_name(char c) { return kEndsName[static_cast<unsigned char>(c)]; }

// Mixed into the hash of a closing tag's name.
constexpr uint32_t kFecha = 0x9E3779B9u;

bool equal_nocase(const char* text, std::string_view upper_needle) {
  for (size_t i = 0; i < upper_needle.size(); ++i)
    if (upper(text[i]) != upper_needle[i]) return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Entities outside CDATA sections undone in one pass, so "&amp;lt;" reads "&lt;"; a
// CDATA section's text is taken as it stands. "&#x" digits ";" gives the bytes the
// digits spell, in the ANSI code page; other references ("&apos;", decimal) stay.
std::string undo_escapes(std::string_view text) {
  static constexpr std::string_view kCData = "<![CDATA[";
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t next = text.find_first_of("&<", i);
    out.append(text.substr(i, next - i));
    if (next == npos) break;
    i = next;
    std::string_view rest = text.substr(i);
    if (rest.starts_with(kCData)) {
      size_t end = rest.find("]]>", kCData.size());
      out.append(rest.substr(kCData.size(), end == npos ? npos : end - kCData.size()));
      i = end == npos ? text.size() : i + end + 3;
      continue;
    }
    const auto* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                      [&](const auto& e) { return rest.starts_with(e.first); });
    if (entity != std::end(kEntities)) {
      out += entity->second;
      i += entity->first.size();
      continue;
    }
    size_t semicolon = rest.starts_with("&#x") ? rest.find(';', 3) : npos;
    if (semicolon == npos) {
      out += rest[0];
      ++i;
      continue;
    }
    std::string digits(rest.substr(3, semicolon - 3));
    bool valid = !digits.empty();
    for (char c : digits) valid = valid && hex_value(c) >= 0;
    if (valid) {
      if (digits.size() % 2) digits.insert(0, 1, '0');
      std::string bytes;
      for (size_t k = 0; k < digits.size(); k += 2)
        bytes += static_cast<char>(hex_value(digits[k]) * 16 + hex_value(digits[k + 1]));
      out += base::AnsiToUtf8(bytes);
    } else {
      out += digits;
    }
    i += semicolon + 1;
  }
  return out;
}

// `text` cut at `length` characters from `start`, with std::string_view semantics
// but never out of range.
std::string_view part(std::string_view text, size_t start, size_t length) {
  if (start >= text.size()) return {};
  return text.substr(start, length);
}

// The number in `length` digits at `start` of a date or time content.
int digits_of(std::string_view content, size_t start, size_t length, std::string_view tag) {
  std::string_view text = part(content, start, length);
  if (text.size() != length || !base::IsAllDigits(text))
    throw base::EConvertError("Tag <" + base::UpperCase(tag) + "> com conteúdo inválido. " +
                              std::string(content));
  return std::stoi(std::string(text));
}

// Reads a date or time content from left to right; whatever does not fit the form
// raises the content error.
class LeitorDataHora {
 public:
  LeitorDataHora(std::string_view content, std::string_view tag) : text_(content), tag_(tag) {}

  // "YYYY-MM-DD", "YYYY/MM/DD", "DD/MM/YYYY" or "DD-MM-YYYY".
  base::DateParts Data() {
    base::DateParts date;
    if (Em(4) == '-' || Em(4) == '/') {
      date.year = Numero(4);
      char separator = text_[pos_++];
      date.month = Numero(2);
      Exigir(separator);
      date.day = Numero(2);
    } else {
      date.day = Numero(2);
      char separator = Em(0);
      if (separator != '/' && separator != '-') Invalido();
      ++pos_;
      date.month = Numero(2);
      Exigir(separator);
      date.year = Numero(4);
    }
    return date;
  }
  // "YYYYMMDD".
  base::DateParts DataCompacta() { return {Numero(4), Numero(2), Numero(2)}; }
  // "HH:MM", "HH:MM:SS" or "HH:MM:SS.zzz" (digits past the milliseconds are dropped).
  base::TimeParts Hora() {
    base::TimeParts time;
    time.hour = Numero(2);
    Exigir(':');
    time.minute = Numero(2);
    if (!Pula(':')) return time;
    time.second = Numero(2);
    if (!Pula('.') && !Pula(',')) return time;
    int scale = 100;
    size_t start = pos_;
    for (; Digito(Em(0)); ++pos_, scale /= 10) time.millisecond += (Em(0) - '0') * scale;
    if (pos_ == start) Invalido();
    return time;
  }
  // "HHMMSS".
  base::TimeParts HoraCompacta() { return {Numero(2), Numero(2), Numero(2), 0}; }
  // A time zone after a time, "Z" or "+HH:MM" / "-HH:MM": read past, the time kept as
  // written.
  void PulaFuso() {
    if (Pula('Z')) return;
    if (!Pula('+') && !Pula('-')) return;
    Numero(2);
    Pula(':');
    Numero(2);
  }
  bool Pula(char c) {
    if (Em(0) != c) return false;
    ++pos_;
    return true;
  }
  void Exigir(char c) {
    if (!Pula(c)) Invalido();
  }
  void ExigirFim() const {
    if (pos_ != text_.size()) Invalido();
  }
  [[noreturn]] void Invalido() const {
    throw base::EConvertError("Tag <" + base::UpperCase(base::TrimView(tag_)) +
                              "> com conteúdo inválido. " + std::string(text_));
  }

 private:
  static bool Digito(char c) { return c >= '0' && c <= '9'; }
  char Em(size_t offset) const {
    return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
  }
  int Numero(size_t digits) {
    int value = 0;
    for (size_t i = 0; i < digits; ++i, ++pos_) {
      if (!Digito(Em(0))) Invalido();
      value = value * 10 + (Em(0) - '0');
    }
    return value;
  }

  std::string_view text_;
  std::string_view tag_;
  size_t pos_ = 0;
};

}  // namespace

void TXmlScanner::SetArquivo(std::string text) {
  arquivo_ = std::move(text);
  janela_ = arquivo_;
  janela_marca_inicio_ = 0;
  janela_marca_fim_ = SIZE_MAX;
  marca_pos_.clear();
  marca_hash_.clear();
  marca_tamanho_.clear();
  balde_.clear();
  proxima_.clear();
  indexado_ = false;
  busca_ = Busca();
  anterior_.clear();
  grupo_marcas_ = GrupoMarcas();
  grupo_ = arquivo_;
  grupo_elemento_ = TTabelaXml::kTodo;
  nivel_.fill(std::string_view());
  nivel_elemento_.fill(kDesconhecido);
  nivel_[0] = janela_;
  nivel_elemento_[0] = TTabelaXml::kTodo;
  cursor_ = Cursor();
  proximo_campo_ = Proximo();
  proximo_grupo_ = Proximo();
  if (UsarTabela)
    tabela_.Montar(arquivo_);
  else
    tabela_ = TTabelaXml();
}

void TXmlScanner::Indexar() {
  indexado_ = true;
  const char* base = arquivo_.data();
  size_t size = arquivo_.size();
  size_t expected = size / 16;
  marca_pos_.reserve(expected);
  marca_hash_.reserve(expected);
  marca_tamanho_.reserve(expected);
  for (size_t at = 0; at < size; ++at) {
    if (base[at] != '<') continue;
    size_t start = at + 1;
    bool fecha = start < size && base[start] == '/';
    if (fecha) ++start;
    size_t end = start;
    while (end < size && !ends_name(base[end])) ++end;
    std::string_view name(base + start, end - start);
    marca_pos_.push_back(static_cast<uint32_t>(at));
    marca_hash_.push_back(HashNome(name) ^ (fecha ? kFecha : 0u));
    marca_tamanho_.push_back(static_cast<uint32_t>(name.size()));
    at = end - 1;
  }
  EncadearPorBalde(marca_hash_, balde_, proxima_);
  anterior_.assign(marca_pos_.size(), UINT32_MAX);
  for (size_t i = 0; i < proxima_.size(); ++i)
    if (proxima_[i] != UINT32_MAX) anterior_[proxima_[i]] = static_cast<uint32_t>(i);
}

void TXmlScanner::DefinirJanela(std::string_view janela) {
  const char* base = arquivo_.data();
  if (janela.data() < base || janela.data() + janela.size() > base + arquivo_.size()) return;
  janela_ = janela;
  nivel_[0] = janela_;
  nivel_elemento_[0] = kDesconhecido;
  if (tabela_.Valida()) {  // searches outside the table run over the whole index
    janela_marca_inicio_ = 0;
    janela_marca_fim_ = SIZE_MAX;
    return;
  }
  if (!indexado_) Indexar();
  size_t first = static_cast<size_t>(janela.data() - base);
  // Windows move forward through the text: look from the previous one on.
  size_t from =
      janela_marca_fim_ == SIZE_MAX ? 0 : std::min(janela_marca_inicio_, marca_pos_.size());
  if (from < marca_pos_.size() && marca_pos_[from] > first) from = 0;
  auto begin = marca_pos_.begin() + static_cast<std::ptrdiff_t>(from);
  janela_marca_inicio_ =
      static_cast<size_t>(std::lower_bound(begin, marca_pos_.end(), first) - marca_pos_.begin());
  janela_marca_fim_ = static_cast<size_t>(
      std::lower_bound(marca_pos_.begin() + static_cast<std::ptrdiff_t>(janela_marca_inicio_),
                       marca_pos_.end(), first + janela.size()) -
      marca_pos_.begin());
  janela_balde_.fill(UINT32_MAX);
  janela_proxima_.assign(janela_marca_fim_ - janela_marca_inicio_, UINT32_MAX);
  for (size_t i = janela_marca_fim_; i-- > janela_marca_inicio_;) {
    uint32_t& head = janela_balde_[marca_hash_[i] % kBaldesJanela];
    janela_proxima_[i - janela_marca_inicio_] = head;
    head = static_cast<uint32_t>(i - janela_marca_inicio_);
  }
}

void TXmlScanner::RestaurarJanela() {
  janela_ = arquivo_;
  nivel_[0] = janela_;
  nivel_elemento_[0] = TTabelaXml::kTodo;
  janela_marca_inicio_ = 0;
  janela_marca_fim_ = SIZE_MAX;
}

namespace {

// A tag split for the index: the hash of its name (closing tags hash apart) and the
// name's length. Not indexable when nothing that ends names follows the name.
struct TagIndexada {
  bool indexavel = false;
  uint32_t hash = 0;
  uint32_t tamanho = 0;
};

TagIndexada indexada(std::string_view tag) {
  TagIndexada t;
  size_t start = 1 + (tag.size() > 1 && tag[1] == '/');
  size_t end = start;
  while (end < tag.size() && !ends_name(tag[end])) ++end;
  if (tag.empty() || tag[0] != '<' || end <= start || end >= tag.size()) return t;
  t.indexavel = true;
  t.hash = HashNome(tag.substr(start, end - start)) ^ (start == 2 ? kFecha : 0u);
  t.tamanho = static_cast<uint32_t>(end - start);
  return t;
}

size_t find_plain(std::string_view texto, std::string_view tag, bool sem_caixa) {
  if (!sem_caixa) return texto.find(tag);
  for (size_t i = 0; i + tag.size() <= texto.size(); ++i)
    if (equal_nocase(texto.data() + i, tag)) return i;
  return npos;
}

}  // namespace

size_t TXmlScanner::PrimeiroInicio(std::string_view texto, std::string_view tag) {
  // Every "<" of the text is a mark: the marks inside `texto`, in order.
  if (!indexado_) Indexar();
  const char* base = arquivo_.data();
  size_t first = static_cast<size_t>(texto.data() - base);
  size_t limit = first + texto.size();
  auto i = std::lower_bound(marca_pos_.begin(), marca_pos_.end(), first);
  for (; i != marca_pos_.end() && *i + tag.size() <= limit; ++i)
    if (std::memcmp(base + *i, tag.data(), tag.size()) == 0) return *i - first;
  return npos;
}

size_t TXmlScanner::Posicao(std::string_view texto, std::string_view tag) {
  const char* base = arquivo_.data();
  if (texto.data() < base || texto.data() + texto.size() > base + arquivo_.size() ||
      arquivo_.size() >= UINT32_MAX)
    return texto.find(tag);
  if (tabela_.Valida() && tag.size() > 1 && tag[0] == '<' && tag[1] != '!' && tag[1] != '?')
    return tabela_.Procurar(texto, tag);
  return Procurar(texto, tag, false);
}

size_t TXmlScanner::Procurar(std::string_view texto, std::string_view tag, bool sem_caixa) {
  size_t pos;
  ProcurarVarias(texto, {tag}, sem_caixa, &pos);
  return pos;
}

template <class Confere>
size_t TXmlScanner::PrimeiraMarca(std::string_view texto, uint32_t hash, uint32_t tamanho_nome,
                                  size_t tamanho_tag, Confere confere) {
  const char* base = arquivo_.data();
  if (texto.size() < tamanho_tag) return npos;
  if (!indexado_) Indexar();
  size_t first = static_cast<size_t>(texto.data() - base);
  size_t limit = first + texto.size();  // the tag must end by here
  bool in_window = janela_marca_fim_ != SIZE_MAX && texto.data() >= janela_.data() &&
                   texto.data() + texto.size() <= janela_.data() + janela_.size();
  auto low = marca_pos_.begin();
  auto high = marca_pos_.end();
  if (in_window) {
    low += static_cast<std::ptrdiff_t>(janela_marca_inicio_);
    high = marca_pos_.begin() + static_cast<std::ptrdiff_t>(janela_marca_fim_);
  }
  // The fields of one group are looked for one after another from the same start.
  size_t i;
  size_t de = static_cast<size_t>(low - marca_pos_.begin());
  size_t ate = static_cast<size_t>(high - marca_pos_.begin());
  if (busca_.inicio == first && busca_.de == de && busca_.ate == ate) {
    i = busca_.indice;
  } else {
    i = static_cast<size_t>(std::lower_bound(low, high, first) - marca_pos_.begin());
    busca_ = {first, de, ate, i};
  }
  size_t stop = static_cast<size_t>(high - marca_pos_.begin());
  auto accept = [&](size_t mark) {
    return marca_hash_[mark] == hash && marca_tamanho_[mark] == tamanho_nome &&
           marca_pos_[mark] + tamanho_tag <= limit && confere(base + marca_pos_[mark]);
  };

  // Near hits are found by looking at the next marks; far or absent ones through the
  // hash chains (the item window's or the whole text's), which run in text order.
  constexpr size_t kPerto = 256;
  if (!in_window) {
    size_t near_stop = std::min(stop, i + kPerto);
    for (; i < near_stop && marca_pos_[i] < limit; ++i)
      if (accept(i)) return marca_pos_[i] - first;
    if (i < near_stop) return npos;  // the text ended first
  }
  if (in_window) {
    for (uint32_t rel = janela_balde_[hash % kBaldesJanela]; rel != UINT32_MAX;
         rel = janela_proxima_[rel]) {
      size_t mark = janela_marca_inicio_ + rel;
      if (mark >= stop || marca_pos_[mark] >= limit) break;
      if (mark >= i && accept(mark)) return marca_pos_[mark] - first;
    }
  } else {
    for (uint32_t mark = balde_[hash & (balde_.size() - 1)]; mark != UINT32_MAX;
         mark = proxima_[mark]) {
      if (mark >= stop || marca_pos_[mark] >= limit) break;
      if (mark >= i && accept(mark)) return marca_pos_[mark] - first;
    }
  }
  return npos;
}

void TXmlScanner::ProcurarVarias(std::string_view texto,
                                 std::initializer_list<std::string_view> tags, bool sem_caixa,
                                 size_t* posicoes, bool alternativas) {
  const char* base = arquivo_.data();
  bool inside = texto.data() >= base && texto.data() + texto.size() <= base + arquivo_.size() &&
                arquivo_.size() < UINT32_MAX;
  size_t k = 0;
  for (std::string_view tag : tags) {
    size_t& pos = posicoes[k++];
    pos = npos;
    if (alternativas && k > 1 && posicoes[0] != npos) continue;
    TagIndexada t = inside ? indexada(tag) : TagIndexada();
    if (!t.indexavel) {
      pos = inside && !sem_caixa && tag.size() > 1 && tag[0] == '<'
                ? PrimeiroInicio(texto, tag)
                : find_plain(texto, tag, sem_caixa);
      continue;
    }
    pos = PrimeiraMarca(texto, t.hash, t.tamanho, tag.size(), [&](const char* at) {
      return sem_caixa ? equal_nocase(at, tag) : std::memcmp(at, tag.data(), tag.size()) == 0;
    });
  }
}

std::string_view TXmlScanner::rExtrai(int nivel, std::string_view TagInicio,
                                      std::string_view TagFim, int item) {
  if (nivel < 1 || nivel >= kNiveis) {
    grupo_ = {};
    return {};
  }
  if (auto grupo = ExtrairDaTabela(nivel, TagInicio, TagFim, item)) return *grupo;
  if (TagFim.empty()) TagFim = TagInicio;
  // The tags looked for, built in buffers kept across calls.
  std::string& fim = fim_;
  fim.assign("</").append(TagFim).append(">");
  std::string_view search = nivel_[nivel - 1];

  // Cut after the first end tag (item - 1) times, resuming from the last call when it
  // read the previous item of the same parent.
  int skip = item - 1;
  if (cursor_.nivel == nivel && cursor_.item == item - 1 && cursor_.parent == search.data() &&
      cursor_.parent_size == search.size() && cursor_.tag_fim == fim) {
    search = cursor_.resto;
    skip = 1;
  }
  for (int i = 0; i < skip && !search.empty(); ++i) {
    size_t at = Procurar(search, fim, false);
    search = at == npos ? std::string_view() : search.substr(at + fim.size());
  }
  cursor_.nivel = nivel;
  cursor_.item = item;
  cursor_.parent = nivel_[nivel - 1].data();
  cursor_.parent_size = nivel_[nivel - 1].size();
  cursor_.tag_fim = fim;
  cursor_.resto = search;

  std::string_view fim_prefixo = std::string_view(fim).substr(0, fim.size() - 1);  // "</name"
  std::string& fim_dois_pontos = fim_prefixo_;
  fim_dois_pontos.assign(fim_prefixo).append(":");
  size_t ends[2];
  ProcurarVarias(search, {fim, fim_dois_pontos}, false, ends, true);
  if (ends[0] != npos) {
    search = search.substr(0, ends[0] + fim.size());
  } else if (ends[1] != npos) {
    search = search.substr(0, ends[1] + fim_dois_pontos.size());
  } else {
    search = search.substr(0, std::min(search.size(), TagFim.size() + 3));
  }

  // "<name>", "<name " and "<name:" side by side.
  std::string& inicio = inicio_;
  inicio.assign("<").append(TagInicio).append("><").append(TagInicio).append(" <");
  inicio.append(TagInicio).append(":");
  std::string_view tags(inicio);
  size_t tamanho = TagInicio.size() + 2;
  std::string_view com_fim = tags.substr(0, tamanho);
  std::string_view com_espaco = tags.substr(tamanho, tamanho);
  std::string_view com_prefixo = tags.substr(2 * tamanho, tamanho);
  size_t starts[3];
  ProcurarVarias(search, {com_fim, com_espaco, com_prefixo}, false, starts, true);
  size_t start = starts[0] != npos ? starts[0] : starts[1] != npos ? starts[1] : starts[2];
  if (start == npos) {
    grupo_ = {};
    return {};
  }
  std::string_view grupo = search.substr(start);
  while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= ' ') grupo.remove_suffix(1);
  grupo_ = grupo;
  nivel_[nivel] = grupo;
  grupo_elemento_ = nivel_elemento_[nivel] = kDesconhecido;
  return grupo;
}

std::string_view TXmlScanner::rConteudo(std::string_view TAG) {
  std::string_view name = Aparar(TAG);
  if (tabela_.Valida())
    if (auto conteudo = ConteudoDaTabela(name)) return *conteudo;
  return ConteudoDoTexto(name);
}

std::string_view TXmlScanner::ConteudoDoTexto(std::string_view name) {
  size_t end, start;
  size_t abre_size = name.size() + 2;  // "<NAME>"
  bool plain_name = !name.empty() && std::none_of(name.begin(), name.end(), ends_name);
  const char* base = arquivo_.data();
  if (plain_name && grupo_.data() >= base &&
      grupo_.data() + grupo_.size() <= base + arquivo_.size() && arquivo_.size() < UINT32_MAX) {
    // One hash for both tags (the end tag's is marked as closing), compared in place.
    uint32_t hash = HashNome(name);
    auto same_name = [&](const char* at) {
      for (size_t i = 0; i < name.size(); ++i)
        if (upper(at[i]) != upper(name[i])) return false;
      return at[name.size()] == '>';
    };
    if (!indexado_) Indexar();
    size_t first = static_cast<size_t>(grupo_.data() - base);
    size_t limit = first + grupo_.size();
    // Inside an item the search stays among the item's marks.
    auto de = marca_pos_.begin(), ate = marca_pos_.end();
    if (janela_marca_fim_ != SIZE_MAX && grupo_.data() >= janela_.data() &&
        grupo_.data() + grupo_.size() <= janela_.data() + janela_.size()) {
      de += static_cast<std::ptrdiff_t>(janela_marca_inicio_);
      ate = marca_pos_.begin() + static_cast<std::ptrdiff_t>(janela_marca_fim_);
    }
    if (grupo_marcas_.data != grupo_.data() || grupo_marcas_.size != grupo_.size()) {
      size_t lo = static_cast<size_t>(std::lower_bound(de, ate, first) - marca_pos_.begin());
      grupo_marcas_ = {grupo_.data(), grupo_.size(), lo};
      proximo_ = lo + 1;  // past the group's own start tag
    }
    size_t lo = grupo_marcas_.lo;
    // Fields are read in the text's order: the next two marks are usually the field's
    // tags, and they are its first ones in the group when no mark of their hash bucket
    // comes before them in it.
    auto primeira_no_grupo = [&](size_t mark) {
      return anterior_[mark] == UINT32_MAX || anterior_[mark] < lo;
    };
    size_t k = proximo_;
    uint32_t tamanho = static_cast<uint32_t>(name.size());
    if (k >= lo && k + 1 < marca_pos_.size() && marca_hash_[k] == hash &&
        marca_hash_[k + 1] == (hash ^ kFecha) && marca_tamanho_[k] == tamanho &&
        marca_tamanho_[k + 1] == tamanho && marca_pos_[k + 1] + abre_size + 1 <= limit &&
        primeira_no_grupo(k) && primeira_no_grupo(k + 1) && same_name(base + marca_pos_[k] + 1) &&
        same_name(base + marca_pos_[k + 1] + 2)) {
      start = marca_pos_[k] - first;
      end = marca_pos_[k + 1] - first;
      proximo_ = k + 2;
    } else {
      end = PrimeiraMarca(grupo_, hash ^ kFecha, tamanho, abre_size + 1,
                          [&](const char* at) { return same_name(at + 2); });
      if (end == npos) return {};
      start = PrimeiraMarca(grupo_, hash, tamanho, abre_size,
                            [&](const char* at) { return same_name(at + 1); });
      auto desde = marca_pos_.begin() + static_cast<std::ptrdiff_t>(lo);
      proximo_ = static_cast<size_t>(std::lower_bound(desde, std::max(desde, ate), first + end) -
                                     marca_pos_.begin()) +
                 1;
    }
  } else {
    std::string upper_name = base::UpperCase(name);
    std::string abre = "<" + upper_name + ">";
    std::string fecha = "</" + upper_name + ">";
    size_t found[2];
    ProcurarVarias(grupo_, {fecha, abre}, true, found);
    end = found[0];
    if (end == npos) return {};
    start = found[1];
  }
  size_t content;
  if (start != npos) {
    if (start > end) return {};
    content = start + abre_size;
  } else {
    // A start tag with attributes: the content follows the last ">" before the end tag.
    size_t gt = grupo_.substr(0, end).rfind('>');
    if (gt == npos) return {};
    content = gt + 1;
  }
  if (content > end) return {};
  return Aparar(grupo_.substr(content, end - content));
}

namespace {

bool plain_name(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), ends_name);
}

}  // namespace

// With the table, the names of the groups and fields looked for are whole names, and
// elements never nest inside ones of the same name (letter case aside): so the
// elements of a name inside a group follow one another, and the first end tag of a
// name in a group closes the first element of that name.
std::optional<std::string_view> TXmlScanner::ExtrairDaTabela(int nivel, std::string_view TagInicio,
                                                             std::string_view TagFim, int item) {
  std::string_view nome = TagFim.empty() ? TagInicio : TagFim;
  if (!tabela_.Valida() || !plain_name(nome) || !ComecaCom(TagInicio, nome) ||
      (TagInicio.size() > nome.size() && TagInicio[nome.size()] != ' ') ||
      std::any_of(TagInicio.begin(), TagInicio.end(), [](char c) { return c == '<' || c == '>'; }))
    return std::nullopt;
  size_t pai = ElementoDe(nivel_[nivel - 1], nivel_elemento_[nivel - 1]);
  if (pai == TTabelaXml::kNenhum) return std::nullopt;
  const auto& elementos = tabela_.Elementos();
  size_t de = pai == TTabelaXml::kTodo ? 0 : pai;
  size_t ate = pai == TTabelaXml::kTodo ? elementos.size() : elementos[pai].depois;
  cursor_.nivel = -1;  // the text search's cursor no longer follows the groups read
  // Groups too are mostly read in text order: the first one of its name is tried at the
  // element after the last group found in the same parent (its first child at first).
  size_t achado =
      proximo_grupo_.pai == pai ? proximo_grupo_.elemento : de + (pai != TTabelaXml::kTodo);
  if (item != 1 || achado >= ate || elementos[achado].vazio ||
      !MesmoNome(tabela_.Nome(achado), nome) || !tabela_.PrimeiroDoHash(de, achado)) {
    // The item-th element of the name: item - 1 end tags are cut past first.
    int vistos = 0;
    bool ambiguo = false;
    achado = tabela_.Percorrer(de, ate, HashNome(nome), nome.size(), [&](size_t i) {
      if (!MesmoNome(tabela_.Nome(i), nome)) return false;
      // "<name a='1'/>" would be taken for the start of the group by the text search.
      ambiguo = elementos[i].vazio && elementos[i].atributos;
      return ambiguo || (!elementos[i].vazio && ++vistos >= item);
    });
    if (ambiguo) return std::nullopt;
  }
  // Its start tag must read "<TagInicio" followed by ">", " " or ":".
  const TTabelaXml::Elemento* el = achado == TTabelaXml::kNenhum ? nullptr : &elementos[achado];
  std::string_view tag =
      el ? std::string_view(arquivo_).substr(el->inicio + 1, el->conteudo - el->inicio - 1)
         : std::string_view();
  if (!el || tag.size() <= TagInicio.size() || !ComecaCom(tag, TagInicio) ||
      (tag[TagInicio.size()] != '>' && tag[TagInicio.size()] != ' ' &&
       tag[TagInicio.size()] != ':')) {
    grupo_ = {};
    return std::string_view();
  }
  std::string_view grupo = std::string_view(arquivo_).substr(el->inicio, el->fim - el->inicio);
  grupo_ = grupo;
  nivel_[nivel] = grupo;
  grupo_elemento_ = nivel_elemento_[nivel] = achado;
  proximo_grupo_ = {pai, el->depois};
  return grupo;
}

std::optional<std::string_view> TXmlScanner::ConteudoDaTabela(std::string_view nome) {
  // Whatever the name, an empty group holds nothing.
  if (grupo_.empty()) return std::string_view();
  size_t grupo = ElementoDe(grupo_, grupo_elemento_);
  if (grupo == TTabelaXml::kNenhum) return std::nullopt;
  const auto& elementos = tabela_.Elementos();
  size_t de = grupo == TTabelaXml::kTodo ? 0 : grupo;
  size_t ate = grupo == TTabelaXml::kTodo ? elementos.size() : elementos[grupo].depois;
  // Of an element of the name's length: the same name, mostly in the same case.
  auto mesmo_nome = [&](size_t i) {
    if (elementos[i].vazio) return false;
    std::string_view outro = tabela_.Nome(i);
    if (MesmoNome(outro, nome)) return true;
    for (size_t k = 0; k < nome.size(); ++k)
      if (upper(outro[k]) != upper(nome[k])) return false;
    return true;
  };
  // Fields are mostly read in text order: the element after the last field found in
  // the group (its first child at first) is tried first, and taken when no element
  // before it in the group has a name of the same hash. A name equal to one of the
  // table's is a whole name.
  size_t i =
      proximo_campo_.pai == grupo ? proximo_campo_.elemento : de + (grupo != TTabelaXml::kTodo);
  const bool seguinte = i < ate && elementos[i].tamanho == nome.size() && mesmo_nome(i) &&
                        tabela_.PrimeiroDoHash(de, i);
  if (!seguinte && !plain_name(nome)) return std::nullopt;
  const uint32_t hash = seguinte ? tabela_.Hash(i) : HashNome(nome);
  if (!seguinte) i = tabela_.Percorrer(de, ate, hash, nome.size(), mesmo_nome);
  if (i == TTabelaXml::kNenhum) return std::string_view();
  const TTabelaXml::Elemento& el = elementos[i];
  proximo_campo_ = {grupo, el.depois};
  std::string_view texto = arquivo_;
  if (el.simples) return Aparar(texto.substr(el.conteudo, el.fecha - el.conteudo));
  // A start tag with attributes: the content follows the last ">" before the end tag,
  // unless a "<name>" comes later in the group.
  if (tabela_.Percorrer(i + 1, ate, hash, nome.size(), [&](size_t j) {
        return elementos[j].simples && mesmo_nome(j);
      }) != TTabelaXml::kNenhum)
    return std::string_view();
  size_t inicio_grupo = grupo == TTabelaXml::kTodo ? 0 : elementos[grupo].inicio;
  size_t gt = texto.substr(inicio_grupo, el.fecha - inicio_grupo).rfind('>') + inicio_grupo;
  return Aparar(texto.substr(gt + 1, el.fecha - gt - 1));
}

size_t TXmlScanner::ElementoDe(std::string_view vista, size_t& elemento) const {
  if (elemento == kDesconhecido) elemento = tabela_.ElementoDe(vista);
  return elemento;
}

std::string TXmlScanner::DesfazerEscape(std::string_view text) {
  // Nothing escaped: the text trimmed, copied once. Short fields are looked at in one
  // pass, long ones (signatures, certificates) by memchr.
  bool escapado = false;
  if (text.size() <= 64) {
    unsigned marcas = 0;  // counted rather than searched for, so the loop has no exit
    for (char c : text) marcas += (c == '&') | (c == '<');
    escapado = marcas != 0;
  } else {
    escapado = text.find('&') != npos || text.find('<') != npos;
  }
  if (!escapado) return std::string(Aparar(text));
  return base::Trim(undo_escapes(text));
}

std::string TXmlScanner::rCampoStr(std::string_view TAG) { return DesfazerEscape(rConteudo(TAG)); }

std::string TXmlScanner::rCampoEsp(std::string_view TAG) { return std::string(rConteudo(TAG)); }

int TXmlScanner::rCampoInt(std::string_view TAG) {
  long long value = 0;
  for (char c : rConteudo(TAG)) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;  // saturates instead of overflowing
  }
  return static_cast<int>(value);
}

double TXmlScanner::rCampoDecimal(std::string_view TAG) {
  return base::StrToFloatDef(rConteudo(TAG), 0);
}

base::TDateTime TXmlScanner::rCampoDatCFe(std::string_view TAG) {
  std::string_view text = rConteudo(TAG);
  if (text.empty()) return 0;
  return base::EncodeDate(digits_of(text, 0, 4, TAG), digits_of(text, 4, 2, TAG),
                          digits_of(text, 6, 2, TAG));
}

base::TDateTime TXmlScanner::rCampoHorCFe(std::string_view TAG) {
  std::string_view text = rConteudo(TAG);
  if (text.empty()) return 0;
  return base::EncodeTime(digits_of(text, 0, 2, TAG), digits_of(text, 2, 2, TAG),
                          digits_of(text, 4, 2, TAG), 0);
}

base::TDateTime TXmlScanner::rCampoDataHora(TTipoCampo Tipo, std::string_view TAG) {
  std::string_view text = rConteudo(TAG);
  if (text.empty()) return 0;
  LeitorDataHora leitor(text, TAG);
  base::DateParts date;
  base::TimeParts time;
  bool has_date = true;
  switch (Tipo) {
    case tcHor:
      has_date = false;
      time = leitor.Hora();
      break;
    case tcDatHorCFe:
      date = leitor.DataCompacta();
      time = leitor.HoraCompacta();
      break;
    case tcDatHor:
      date = leitor.Data();
      if (leitor.Pula('T') || leitor.Pula(' ')) {
        time = leitor.Hora();
        leitor.PulaFuso();
      }
      break;
    default:  // the date kinds
      date = leitor.Data();
      break;
  }
  leitor.ExigirFim();
  if (!has_date) return base::EncodeTime(time.hour, time.minute, time.second, time.millisecond);
  return base::EncodeDateTime(date, time);
}

TXmlScanner::TValorLido TXmlScanner::rCampo(TTipoCampo Tipo, std::string_view TAG) {
  switch (Tipo) {
    case tcStr:
      return rCampoStr(TAG);
    case tcEsp:
      return rCampoEsp(TAG);
    case tcInt:
      return rCampoInt(TAG);
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10:
      return rCampoDecimal(TAG);
    case tcDatCFe:
      return rCampoDatCFe(TAG);
    case tcHorCFe:
      return rCampoHorCFe(TAG);
    case tcDat:
    case tcDatVcto:
    case tcDatBol:
    case tcHor:
    case tcDatHor:
    case tcDatHorCFe:
      return rCampoDataHora(Tipo, TAG);
    default: {
      std::string_view content = rConteudo(TAG);
      throw base::EConvertError("Tag <" + base::UpperCase(base::TrimView(TAG)) +
                                "> com conteúdo inválido. " + std::string(content));
    }
  }
}

std::string TXmlScanner::rCampoCNPJCPF() {
  std::string cnpj = rCampoStr("CNPJ");
  return cnpj.empty() ? rCampoStr("CPF") : cnpj;
}

std::string TXmlScanner::rAtributo(std::string_view Atributo, std::string_view Tag) const {
  std::string name = base::Trim(Atributo);
  if (name.empty()) return {};
  auto find_name = [&](size_t from) {
    if (name.back() == '=') return grupo_.find(name, from);
    size_t at = grupo_.find(name + "=", from);
    return at != npos ? at : grupo_.find(name + " ", from);
  };
  size_t at = find_name(0);
  if (at == npos) return {};
  if (!Tag.empty()) {
    size_t tag = grupo_.find(Tag, at);
    if (tag != npos) {
      at = find_name(tag);
      if (at == npos) return {};
    }
  }
  size_t equals = grupo_.find('=', at + name.size() - (name.back() == '=' ? 1 : 0));
  if (equals == npos) return {};
  size_t open = grupo_.find_first_of("\"'", equals + 1);
  if (open == npos) return {};
  size_t close = grupo_.find(grupo_[open], open + 1);
  if (close == npos) return {};
  return DesfazerEscape(grupo_.substr(open + 1, close - open - 1));
}

}  // namespace tarvik::cfe
