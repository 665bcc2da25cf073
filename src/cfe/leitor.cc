/*
 * Reads a CF-e XML text without a parser, by searching tag strings in views of one owned buffer.
 * SetArquivo stores the text; rExtrai then narrows it level by level, each level a view inside the
 * previous one, and the last group found becomes the scope of every rCampo*, rConteudo and
 * rAtributo call. Values are cut between a start and an end tag, unescaped for string fields and
 * converted per field kind, with dates and times throwing EConvertError on malformed digits. A
 * cursor lets consecutive items of the same parent be read without searching from the parent's
 * start again.
 */
#include "cfe/leitor.h"

#include <climits>
#include <cstring>

#include "base/code_page.h"
#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::cfe {
namespace {

constexpr size_t npos = std::string_view::npos;

// Only ASCII a to z change, so bytes of multi-byte UTF-8 characters compare unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// First position of `needle` (upper case, starting with '<') in `text`, comparing
// ASCII letters without regard to case.
size_t find_nocase(std::string_view text, std::string_view needle, size_t from = 0) {
  // An empty needle, or one longer than the text, finds nothing rather than matching at 0.
  if (needle.empty() || needle.size() > text.size()) return npos;
  const char* base = text.data();
  // end is one past the last position where the needle still fits, so at[i] never reads beyond the
  // text.
  const char* end = base + text.size() - needle.size() + 1;
  const char* p = base + from;
  while (p < end) {
    // needle[0] is '<', which has no case, so an exact memchr finds the candidates; e.g. "</PROD>"
    // finds "</prod>" at the '<'.
    const void* hit = std::memchr(p, needle[0], static_cast<size_t>(end - p));
    if (!hit) return npos;
    const char* at = static_cast<const char*>(hit);
    size_t i = 1;
    while (i < needle.size() && upper(at[i]) == needle[i]) ++i;
    if (i == needle.size()) return static_cast<size_t>(at - base);
    p = at + 1;
  }
  return npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "&#x" digits ";" -> the bytes the digits spell, in the ANSI code page.
std::string undo_hex_references(const std::string& text) {
  if (text.find("&#x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t start = text.find("&#x", pos);
    if (start == std::string::npos) break;
    // Without a closing ';' the rest of the text is copied unchanged.
    size_t end = text.find(';', start + 3);
    if (end == std::string::npos) break;
    out.append(text, pos, start - pos);
    std::string digits = text.substr(start + 3, end - start - 3);
    // With non-hex or no digits, the "&#x" and ";" are dropped and the digits kept: "&#xZZ;"
    // becomes "ZZ".
    bool valid = !digits.empty();
    for (char c : digits) valid = valid && hex_value(c) >= 0;
    if (valid) {
      // An odd count gets a leading zero, so "&#x9;" is the byte 0x09.
      if (digits.size() % 2) digits.insert(0, 1, '0');
      std::string bytes;
      for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1]));
      out += base::AnsiToUtf8(bytes);
    } else {
      out += digits;
    }
    pos = end + 1;
  }
  out.append(text, pos, std::string::npos);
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

}  // namespace

// FGrupo and FNivel[0] are views into FArquivo, so they are set after the move, and the cursor is
// cleared because its views pointed into the old text.
void TLeitor::SetArquivo(std::string text) {
  FArquivo = std::move(text);
  FGrupo = FArquivo;
  FNivel.fill(std::string_view());
  FNivel[0] = FArquivo;
  FCursor = Cursor();
}

// Searches inside level nivel - 1, stores the group found at level nivel and makes it FGrupo;
// levels outside 1 to kNiveis - 1 clear FGrupo and return empty.
std::string_view TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                                  int item) {
  if (nivel < 1 || nivel >= kNiveis) {
    FGrupo = {};
    return {};
  }
  FNivel[0] = FArquivo;
  if (TagFim.empty()) TagFim = TagInicio;
  std::string fim = "</" + std::string(TagFim) + ">";
  std::string_view search = FNivel[nivel - 1];

  // Cut after the first end tag (item - 1) times, resuming from the last call when it
  // read the previous item of the same parent.
  int skip = item - 1;
  // The parent is matched by address and size, not content, so reading item 5 right after item 4
  // skips one end tag from the saved rest; a loop over items thus does not rescan the parent from
  // its start each time.
  if (FCursor.nivel == nivel && FCursor.item == item - 1 && FCursor.parent == search.data() &&
      FCursor.parent_size == search.size() && FCursor.tag_fim == fim) {
    search = FCursor.resto;
    skip = 1;
  } else {
    FCursor.resto = search;
    skip = item - 1;
  }
  // A fresh search for item 3 skips two end tags; item 1, or any item below it, skips none.
  for (int i = 0; i < skip && !search.empty(); ++i) {
    size_t at = search.find(fim);
    search = at == npos ? std::string_view() : search.substr(at + fim.size());
  }
  // The cursor is saved before the cut below, so resto keeps everything after the skipped items.
  FCursor.nivel = nivel;
  FCursor.item = item;
  FCursor.parent = FNivel[nivel - 1].data();
  FCursor.parent_size = FNivel[nivel - 1].size();
  FCursor.tag_fim = fim;
  FCursor.resto = search;

  size_t end = search.find(fim);
  if (end != npos) {
    search = search.substr(0, end + fim.size());
  } else {
    std::string fim_prefixo = "</" + std::string(TagFim) + ":";
    end = search.find(fim_prefixo);
    search = end != npos ? search.substr(0, end + fim_prefixo.size())
                         : search.substr(0, std::min(search.size(), TagFim.size() + 3));
  }

  std::string inicio = "<" + std::string(TagInicio);
  // The start tag may be closed at once, carry attributes after a blank, or be followed by ':'.
  size_t start = search.find(inicio + ">");
  if (start == npos) start = search.find(inicio + " ");
  if (start == npos) start = search.find(inicio + ":");
  if (start == npos) {
    FGrupo = {};
    return {};
  }
  std::string_view grupo = search.substr(start);
  while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= ' ') grupo.remove_suffix(1);
  FGrupo = grupo;
  FNivel[nivel] = grupo;
  return grupo;
}

// Tags match without regard to ASCII case, and only the first end tag in FGrupo counts; a
// self-closing tag has no end tag and gives empty.
std::string_view TLeitor::rConteudo(std::string_view TAG) const {
  std::string name = base::UpperCase(base::TrimView(TAG));
  std::string abre = "<" + name + ">";
  std::string fecha = "</" + name + ">";
  size_t end = find_nocase(FGrupo, fecha);
  if (end == npos) return {};
  size_t start = find_nocase(FGrupo, abre);
  size_t content;
  if (start != npos) {
    // A start tag after the first end tag means that end tag closed an earlier element of the same
    // name, so nothing is returned.
    if (start > end) return {};
    content = start + abre.size();
  } else {
    // A start tag with attributes: the content follows the last ">" before the end tag.
    size_t gt = FGrupo.substr(0, end).rfind('>');
    if (gt == npos) return {};
    content = gt + 1;
  }
  if (content > end) return {};
  return base::TrimView(FGrupo.substr(content, end - content));
}

// CDATA markers are removed and the text is returned without undoing entities; otherwise the five
// named entities are replaced before hexadecimal references, and the result is trimmed either way.
std::string TLeitor::DesfazerEscape(std::string_view text) {
  std::string out(text);
  if (out.find("<![CDATA[") != std::string::npos) {
    out = base::ReplaceAll(out, "<![CDATA[", "");
    out = base::ReplaceAll(out, "]]>", "");
    return base::Trim(out);
  }
  if (out.find('&') == std::string::npos) return base::Trim(out);
  out = base::ReplaceAll(out, "&amp;", "&");
  out = base::ReplaceAll(out, "&lt;", "<");
  out = base::ReplaceAll(out, "&gt;", ">");
  out = base::ReplaceAll(out, "&quot;", "\"");
  out = base::ReplaceAll(out, "&#39;", "'");
  return base::Trim(undo_hex_references(out));
}

std::string TLeitor::rCampoStr(std::string_view TAG) const { return DesfazerEscape(rConteudo(TAG)); }

// Raw content: no entities undone, unlike rCampoStr.
std::string TLeitor::rCampoEsp(std::string_view TAG) const { return std::string(rConteudo(TAG)); }

// Non-digits are skipped rather than stopping the scan, so "1.234" reads as 1234 and empty content
// as 0.
int TLeitor::rCampoInt(std::string_view TAG) const {
  long long value = 0;
  for (char c : rConteudo(TAG)) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;  // saturates instead of overflowing
  }
  return static_cast<int>(value);
}

// Content that does not parse as a number gives the fallback 0 passed here.
double TLeitor::rCampoDecimal(std::string_view TAG) const {
  return base::StrToFloatDef(rConteudo(TAG), 0);
}

// Reads yyyymmdd: "20241228" gives 2024, 12, 28; empty content gives 0 and anything shorter or
// non-digit throws.
base::TDateTime TLeitor::rCampoDatCFe(std::string_view TAG) const {
  std::string_view text = rConteudo(TAG);
  if (text.empty()) return 0;
  return base::EncodeDate(digits_of(text, 0, 4, TAG), digits_of(text, 4, 2, TAG),
                          digits_of(text, 6, 2, TAG));
}

// Reads hhmmss with milliseconds 0: "083257" gives 8, 32, 57.
base::TDateTime TLeitor::rCampoHorCFe(std::string_view TAG) const {
  std::string_view text = rConteudo(TAG);
  if (text.empty()) return 0;
  return base::EncodeTime(digits_of(text, 0, 2, TAG), digits_of(text, 2, 2, TAG),
                          digits_of(text, 4, 2, TAG), 0);
}

TLeitor::TValorLido TLeitor::rCampo(TTipoCampo Tipo, std::string_view TAG) const {
  switch (Tipo) {
    case tcStr: return rCampoStr(TAG);
    case tcEsp: return rCampoEsp(TAG);
    case tcInt: return rCampoInt(TAG);
    case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6:
    case tcDe7: case tcDe8: case tcDe10:
      return rCampoDecimal(TAG);
    case tcDatCFe: return rCampoDatCFe(TAG);
    case tcHorCFe: return rCampoHorCFe(TAG);
    // Kinds without a reader here throw, quoting the tag in upper case and its content.
    default: {
      std::string_view content = rConteudo(TAG);
      throw base::EConvertError("Tag <" + base::UpperCase(base::TrimView(TAG)) +
                                "> com conteúdo inválido. " + std::string(content));
    }
  }
}

// The CNPJ wins; the CPF is read only when the CNPJ content is empty or missing.
std::string TLeitor::rCampoCNPJCPF() const {
  std::string cnpj = rCampoStr("CNPJ");
  return cnpj.empty() ? rCampoStr("CPF") : cnpj;
}

// A name ending in '=' is searched as given, any other name followed by '=' or a blank, so "nItem"
// does not match "nItemPed". A non-empty Tag narrows the search to its first occurrence after the
// first match; e.g. "<det nItem=\"1\">" gives "1".
std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) const {
  std::string name = base::Trim(Atributo);
  if (name.empty()) return {};
  auto find_name = [&](size_t from) {
    if (name.back() == '=') return FGrupo.find(name, from);
    size_t at = FGrupo.find(name + "=", from);
    return at != npos ? at : FGrupo.find(name + " ", from);
  };
  size_t at = find_name(0);
  if (at == npos) return {};
  if (!Tag.empty()) {
    size_t tag = FGrupo.find(Tag, at);
    if (tag != npos) {
      at = find_name(tag);
      if (at == npos) return {};
    }
  }
  size_t equals = FGrupo.find('=', at + name.size() - (name.back() == '=' ? 1 : 0));
  if (equals == npos) return {};
  // Either quote opens the value, and the same quote must close it.
  size_t open = FGrupo.find_first_of("\"'", equals + 1);
  if (open == npos) return {};
  size_t close = FGrupo.find(FGrupo[open], open + 1);
  if (close == npos) return {};
  return DesfazerEscape(FGrupo.substr(open + 1, close - open - 1));
}

}  // namespace tarvik::cfe
