/*
 * Implements TGerador, which turns each wCampo call into one element of ArquivoFormatoXML. The
 * value is formatted by its field kind, on the stack where possible and otherwise in a heap
 * string. The code then decides whether the content counts as empty, checks its length against min
 * and max, and writes "<tag>content</tag>" or, for an empty required field, an empty element.
 * grupo writes start and end tags and, while alerts are on, keeps tag_nivel_, a text of "<name>"
 * entries for the open groups that wAlerta substitutes for %TAGNIVEL%. Text contents get a fast
 * check, filter_keeps, and go through FiltrarTextoXML only when that check says the filter would
 * change them. Indentation lives in Opcoes.NivelIdentacao, raised after start tags and lowered
 * before end tags, so group starts and ends must pair up.
 */
#include "cfe/gerador.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/accents.h"
#include "base/cnpj_cpf.h"
#include "base/code_page.h"
#include "base/currency_texto.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "cfe/aparar.h"
#include "cfe/mesmo_nome.h"

namespace tarvik::cfe {
namespace {

using base::Trim;

// Decimal places for the tcDe* kinds; -1 for every other kind, which wCampo then writes as text.
int decimals_of(TTipoCampo tipo) {
  switch (tipo) {
    case tcDe1:
      return 1;
    case tcDe2:
      return 2;
    case tcDe3:
      return 3;
    case tcDe4:
      return 4;
    case tcDe5:
      return 5;
    case tcDe6:
      return 6;
    case tcDe7:
      return 7;
    case tcDe8:
      return 8;
    case tcDe10:
      return 10;
    default:
      return -1;
  }
}

// The value as text, for the kinds written as strings and for alert messages: currency with 4
// places, doubles with 10.
std::string as_text(const TValor& valor) {
  switch (valor.tipo()) {
    case TValor::Tipo::kTexto:
      return std::string(valor.texto());
    case TValor::Tipo::kInteiro:
      return std::to_string(valor.inteiro());
    case TValor::Tipo::kMoeda:
      return valor.moeda().ToFixed(4);
    case TValor::Tipo::kReal:
      return base::FormatDecimal(valor.real(), 10);
  }
  return {};
}

// The integer text of a value; "0" when it is not an integer.
std::string integer_text(const TValor& valor) {
  switch (valor.tipo()) {
    case TValor::Tipo::kInteiro:
      return std::to_string(valor.inteiro());
    case TValor::Tipo::kTexto: {
      auto parsed = base::ParseInt(valor.texto());
      return parsed ? std::to_string(*parsed) : "0";
    }
    case TValor::Tipo::kMoeda:
      // A currency with a fractional part gives "0" rather than being rounded.
      if (valor.moeda().raw() % base::Currency::kScale != 0) return "0";
      return std::to_string(valor.moeda().raw() / base::Currency::kScale);
    case TValor::Tipo::kReal: {
      double r = valor.real();
      // The bound keeps the cast to long long from overflowing, since 9e18 is below its maximum of
      // about 9.22e18.
      if (!std::isfinite(r) || r != std::trunc(r) || std::fabs(r) > 9e18) return "0";
      return std::to_string(static_cast<long long>(r));
    }
  }
  return "0";
}

// The number text of a value with `decimals` places; empty when not a number.
std::string decimal_text(const TValor& valor, int decimals, bool& zero) {
  switch (valor.tipo()) {
    case TValor::Tipo::kMoeda:
      zero = valor.moeda().IsZero();
      return base::FormatDecimal(valor.moeda(), decimals);
    case TValor::Tipo::kInteiro:
      zero = valor.inteiro() == 0;
      return base::FormatDecimal(static_cast<double>(valor.inteiro()), decimals);
    case TValor::Tipo::kReal:
      zero = valor.real() == 0;
      return base::FormatDecimal(valor.real(), decimals);
    case TValor::Tipo::kTexto: {
      // A text that does not parse sets zero and returns empty, which wCampo then replaces with
      // "0.00".
      auto parsed = base::ParseDecimalLenient(valor.texto());
      zero = !parsed || *parsed == 0;
      return parsed ? base::FormatDecimal(*parsed, decimals) : std::string();
    }
  }
  return {};
}

// Doubles and integers are taken as TDateTime, and blank text is date zero, which wCampo treats as
// empty; any other text throws EConvertError instead of raising an alert.
base::TDateTime date_value(const TValor& valor, std::string_view tag) {
  switch (valor.tipo()) {
    case TValor::Tipo::kReal:
      return valor.real();
    case TValor::Tipo::kInteiro:
      return static_cast<double>(valor.inteiro());
    case TValor::Tipo::kMoeda:
      return valor.moeda().ToDouble();
    case TValor::Tipo::kTexto:
      if (base::TrimView(valor.texto()).empty()) return 0;
      break;
  }
  throw base::EConvertError("Tag <" + std::string(tag) +
                            "> com data inválida: " + std::string(valor.texto()));
}

// Left-pads with zeros to width and keeps longer numbers whole: 7 at width 2 gives "07", 2024 at
// width 2 stays "2024".
void append_padded_number(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Step 1 of the filter: plain letters, and blanks for whatever is not printable ASCII.
std::string plain_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Control characters other than backspace, LF and CR become blanks; LF and CR survive so
      // FiltrarTextoXML can later replace them with QuebraLinha.
      bool keep = (c >= 32 && c <= 126) || c == 8 || c == 10 || c == 13;
      out += keep ? static_cast<char>(c) : ' ';
      ++i;
      continue;
    }
    // One UTF-8 sequence is one character; a byte that starts none (a stray
    // continuation byte, a lead byte whose continuation bytes are missing) is one
    // character too, so it never takes the characters after it along.
    unsigned code = 0;
    size_t length = base::Utf8SequenceLength(text.substr(i), code);
    // PlainLetter returning 0 means the code point has no plain letter, and a blank is written in
    // its place.
    char plain = length > 0 ? base::PlainLetter(code) : 0;
    out += plain ? plain : ' ';
    i += length > 0 ? length : 1;
  }
  return out;
}

// Copies `text` to `p`; past its end.
char* copiar(char* p, std::string_view text) {
  // Callers size the output with Estender first, so p has room for the whole text.
  CopiarCurto(p, text.data(), text.size());
  return p + text.size();
}

// alertar_campo compares against this to leave the content out of the message.
constexpr std::string_view kNenhumValor = "Nenhum valor informado";

// Not printable ASCII, or a markup character.
constexpr std::array<unsigned char, 256> kRecusado = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 32 || c > 126;
  for (unsigned char c : std::string_view("&<>\"'")) table[c] = 1;
  return table;
}();

// True when the filter would leave `text` as it is: printable ASCII without markup
// characters, runs of blanks or blanks at either end.
bool filter_keeps(std::string_view text, bool retirar_espacos) {
  if (text.empty()) return true;
  // A leading or trailing blank always needs the filter, because FiltrarTextoXML trims whatever
  // the options.
  if (text.front() == ' ' || text.back() == ' ') return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  if (n < 32) {  // most contents: a look in the table per byte beats the vector loops
    unsigned char recusado = 0, dois_brancos = 0, branco_antes = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char branco = p[i] == ' ';
      recusado |= kRecusado[p[i]];
      // Set when this byte and the one before are both blanks; "a  b" sets it at index 2.
      dois_brancos |= branco & branco_antes;
      branco_antes = branco;
    }
    // Runs of blanks matter only with RetirarEspacos, since otherwise the filter leaves them as
    // they are.
    return !recusado && !(retirar_espacos && dois_brancos);
  }
  // Long ones: a flag per kind of character and loops without a branch, which the
  // compiler vectorises.
  unsigned char fora = 0, e = 0, menor = 0, maior = 0, aspas = 0, apostrofo = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    // The unsigned wraparound makes one comparison cover both ends: 0x1F - 0x20 is 0xFF and 0x7F -
    // 0x20 is 0x5F, both above 0x5E.
    fora |= static_cast<unsigned char>(c - 0x20) > 0x5E;  // not in 32..126
    e |= c == '&';
    menor |= c == '<';
    maior |= c == '>';
    aspas |= c == '"';
    apostrofo |= c == '\'';
  }
  if (fora | e | menor | maior | aspas | apostrofo) return false;
  if (!retirar_espacos) return true;
  unsigned char dois_brancos = 0;
  // Starting at 1 keeps p[i - 1] in range.
  for (size_t i = 1; i < n; ++i) dois_brancos |= (p[i] == ' ') & (p[i - 1] == ' ');
  return dois_brancos == 0;
}

}  // namespace

// The steps run in a fixed order: plain letters (or the ANSI round trip when RetirarAcentos is
// off), markup escaped, runs of blanks collapsed, line breaks replaced, and a final trim. When
// filter_keeps says nothing would change, the text is returned as it is.
std::string TGerador::FiltrarTextoXML(std::string_view text) const {
  if (filter_keeps(text, Opcoes.RetirarEspacos)) return std::string(text);
  std::string step = Opcoes.RetirarAcentos ? plain_ascii(text) : base::ThroughAnsi(text);
  std::string out = base::EscapeMarkup(step);
  // Each run keeps its first blank, so "a   b" becomes "a b".
  if (Opcoes.RetirarEspacos && out.find("  ") != std::string::npos) {
    std::string collapsed;
    collapsed.reserve(out.size());
    for (char c : out)
      if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
    out.swap(collapsed);
  }
  // Contents that trim to nothing skip the line-break replacement.
  if (!base::TrimView(out).empty() && out.find_first_of("\r\n") != std::string::npos) {
    std::string joined;
    joined.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') {
        // A CR LF pair is one break, so "a\r\nb" gets a single QuebraLinha; a lone CR or LF also
        // gets one.
        if (i + 1 < out.size() && out[i + 1] == '\n') ++i;
        joined += Opcoes.QuebraLinha;
      } else if (out[i] == '\n') {
        joined += Opcoes.QuebraLinha;
      } else {
        joined += out[i];
      }
    }
    out.swap(joined);
  }
  return std::string(base::TrimView(out));
}

// Items are kept as place and size in lista_, so they stay valid when the object is copied or
// moved. Empty items, as in "||" or a leading "|", are skipped. For example, "|det|/prod|" gives
// the items "det" and "/prod" with the initials 'd' and '/'.
TListaDeNomes& TListaDeNomes::operator=(std::string_view lista) {
  lista_.assign(lista);
  itens_.clear();
  iniciais_.fill(false);
  size_t pos = 0;
  while (pos < lista.size()) {
    // When no '|' remains, find returns npos and min clamps it to the end, so the last item is
    // still taken.
    size_t end = std::min(lista.find('|', pos), lista.size());
    if (end > pos) {
      itens_.emplace_back(pos, end - pos);
      iniciais_[static_cast<unsigned char>(lista[pos])] = true;
    }
    pos = end + 1;
  }
  return *this;
}

// One look at iniciais_ rejects most names. For an end tag only items beginning with '/' qualify,
// and the '/' is dropped before the comparison, so the item "/prod" matches the closing of "prod".
// An empty name is looked up under '\0'.
bool TListaDeNomes::Contem(std::string_view nome, bool fim) const {
  char inicial = fim ? '/' : nome.empty() ? '\0' : nome[0];
  if (!iniciais_[static_cast<unsigned char>(inicial)]) return false;
  for (auto [pos, size] : itens_) {
    std::string_view item(lista_.data() + pos, size);
    if (fim && !item.starts_with('/')) continue;
    if (fim) item.remove_prefix(1);
    if (ComecaCom(nome, item)) return true;
  }
  return false;
}

void TGerador::Reiniciar() {
  ArquivoFormatoXML.Limpar();
  ListaDeAlertas.clear();
  tag_nivel_.Limpar();
}

// Writes level times TamanhoIdentacao blanks straight into the output, so level 2 with size 3
// gives 6 blanks; nothing is written when indenting is off or the level is not positive.
void TGerador::indent(int level) {
  if (Opcoes.IdentarXML && level > 0 && Opcoes.TamanhoIdentacao > 0) {
    size_t n = static_cast<size_t>(level) * static_cast<size_t>(Opcoes.TamanhoIdentacao);
    std::memset(ArquivoFormatoXML.Estender(n), ' ', n);
  }
}

// CR LF is written only in indented output, so compact output stays on one line.
void TGerador::line_end() {
  if (Opcoes.IdentarXML) ArquivoFormatoXML.Acrescentar("\r\n");
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  (void)ID;  // groups raise no alert of their own
  bool closing = TAG.starts_with('/');
  grupo(closing ? TAG.substr(1) : TAG, closing, Identar);
}

void TGerador::wFimGrupo(std::string_view TAG, bool Identar) { grupo(TAG, true, Identar); }

// nome_com_prefixo_ is reused, so the returned view is overwritten by the next prefixed name; each
// caller uses it before prefixing again.
std::string_view TGerador::prefixar(std::string_view nome) {
  nome_com_prefixo_.assign(Prefixo).append(nome);
  return nome_com_prefixo_;
}

void TGerador::grupo(std::string_view bare, bool closing, bool Identar) {
  std::string_view prefixed = com_prefixo(bare);
  // A name ending in "/" is self-closing and opens no level. The path entry is the prefixed text
  // in angle brackets, attributes included: Prefixo "ns:" and "det" give "<ns:det>".
  if (Opcoes.Alertas && !bare.ends_with('/') && !IgnorarTagNivel.Contem(bare)) {
    if (closing) {
      fechar_nivel(prefixed);
    } else {
      char* p = tag_nivel_.Estender(prefixed.size() + 2);
      *p++ = '<';
      p = copiar(p, prefixed);
      *p = '>';
    }
  }
  // The level drops before an end tag is indented, so the end tag lines up with its start tag.
  if (closing && Identar) --Opcoes.NivelIdentacao;
  if (Opcoes.IdentarXML) {
    // The text between "<" and ">": an end tag's slash and the prefixed name.
    indent(Opcoes.NivelIdentacao - (IgnorarTagIdentacao.Contem(prefixed, closing) ? 1 : 0));
  }
  // The size is '<', the name and '>', plus one for the '/' of an end tag.
  char* p = ArquivoFormatoXML.Estender(prefixed.size() + (closing ? 3 : 2));
  *p++ = '<';
  if (closing) *p++ = '/';
  p = copiar(p, prefixed);
  *p = '>';
  line_end();
  if (!closing && Identar) ++Opcoes.NivelIdentacao;
}

void TGerador::fechar_nivel(std::string_view prefixed) {
  // "<" prefixed ">": the usual case is the innermost group closing; otherwise its
  // first occurrence is taken out.
  std::string_view nivel = tag_nivel_.Texto();
  const size_t n = prefixed.size();
  // The last entry is exactly "<prefixed>". For "<CFe><infCFe><det>" closing "det", n is 3,
  // nivel[13] is '<' and substr(14, 3) is "det", so the path is cut to "<CFe><infCFe>".
  if (nivel.size() >= n + 2 && nivel.back() == '>' && nivel[nivel.size() - n - 2] == '<' &&
      MesmoNome(nivel.substr(nivel.size() - n - 1, n), prefixed)) {
    tag_nivel_.Truncar(nivel.size() - n - 2);
  } else {
    // The search starts at 1 because a match needs a '<' before it. The first whole "<prefixed>"
    // entry is removed, and a name that is not open leaves the path unchanged.
    for (size_t at = nivel.find(prefixed, 1); at != std::string_view::npos;
         at = nivel.find(prefixed, at + 1)) {
      if (nivel[at - 1] == '<' && at + n < nivel.size() && nivel[at + n] == '>') {
        tag_nivel_.Apagar(at - 1, n + 2);
        break;
      }
    }
  }
  // An item's end tag ends whatever was left open inside it.
  if (ComecaCom(prefixed, "det")) {
    size_t det = tag_nivel_.Texto().find("<det");
    if (det != std::string_view::npos) tag_nivel_.Truncar(det);
  }
}

namespace {

// A number's text built on the stack: digits written from the end backwards.
class TextoNumerico {
 public:
  // to_chars fills the buffer from its start. The returned views point into this object, so they
  // live as long as `numero` in wCampo.
  std::string_view Inteiro(int64_t value) {
    auto [end, ec] = std::to_chars(buffer_, buffer_ + sizeof buffer_, value);
    (void)ec;  // 64-bit values always fit
    return {buffer_, static_cast<size_t>(end - buffer_)};
  }
  std::string_view Moeda(base::Currency value, int decimals) {
    return base::FixedInto(value, moeda_, decimals);
  }

 private:
  // 24 bytes hold any int64 with its sign.
  char buffer_[24];
  char moeda_[base::kTextoMoedaMaximo];
};

// `text` padded on the left with zeros to `width`, in `owned` only when it is short.
inline std::string_view zeros_left(std::string_view text, int width, std::string& owned) {
  // "7" at width 3 gives "007"; texts already at the width, and non-positive widths, come back as
  // they are without a copy.
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
  owned = base::PadLeft(text, static_cast<size_t>(width), '0');
  return owned;
}

}  // namespace

inline void TGerador::escrever_campo(std::string_view tag, std::string_view Atributo,
                                     std::string_view content) {
  // "<tag attr>content</tag>" in one growth of the output.
  size_t atributo = Atributo.empty() ? 0 : Atributo.size() + 1;
  // The 5 counts '<', '>', '<', '/' and '>'; an attribute adds its size and one blank.
  char* p = ArquivoFormatoXML.Estender(2 * tag.size() + atributo + content.size() + 5);
  *p++ = '<';
  p = copiar(p, tag);
  if (atributo) {
    *p++ = ' ';
    p = copiar(p, Atributo);
  }
  *p++ = '>';
  p = copiar(p, content);
  *p++ = '<';
  *p++ = '/';
  p = copiar(p, tag);
  *p = '>';
  line_end();
}

void TGerador::wCampo(TTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TValor& valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  // A negative occurrence writes nothing and raises no alert.
  if (ocorrencias < 0) return;
  std::string_view tag = com_prefixo(Aparar(TAG));
  bool required = ocorrencias == 1;

  std::string owned;         // the content when it had to be built on the heap
  TextoNumerico numero;      // or on the stack
  std::string_view content;  // the content, before the filter
  bool empty = false;
  bool texto = false;  // the content may need the filter
  std::string_view alerta;
  // Text values are viewed in place; other kinds are converted into owned first.
  auto text_of = [&](bool aparar) {
    texto = true;
    if (valor.tipo() == TValor::Tipo::kTexto) {
      content = aparar ? Aparar(valor.texto()) : valor.texto();
    } else {
      owned = as_text(valor);
      content = aparar ? Aparar(owned) : std::string_view(owned);
    }
  };
  switch (Tipo) {
    case tcStr:
      text_of(true);
      empty = content.empty();
      break;
    case tcStrOrig:
      text_of(false);
      empty = content.empty();
      break;
    case tcEsp:
      text_of(true);
      empty = content.empty();
      // The alert does not stop the write: the content is still written.
      if (!base::IsAllDigits(content)) alerta = "Conteúdo inválido";
      break;
    case tcInt:
      if (valor.tipo() == TValor::Tipo::kInteiro) {
        content = numero.Inteiro(valor.inteiro());
      } else {
        owned = integer_text(valor);
        content = owned;
      }
      // A zero counts as empty only when the field is optional, so a required 0 is written,
      // zero-padded to min: min 2 and value 5 give "05".
      empty = content == "0" && !required;
      content = zeros_left(content, min, owned);
      break;
    case tcDatCFe:
    case tcHorCFe: {
      base::TDateTime value = date_value(valor, tag);
      if (Tipo == tcDatCFe) {
        // A value that holds only a time has date part zero and counts as empty.
        empty = base::DateOf(value) == 0;
        base::DateParts d = base::DecodeDate(value);
        append_padded_number(owned, d.year, 4);
        append_padded_number(owned, d.month, 2);
        append_padded_number(owned, d.day, 2);
      } else {
        empty = base::TimeOf(value) == 0;
        base::TimeParts t = base::DecodeTime(value);
        append_padded_number(owned, t.hour, 2);
        append_padded_number(owned, t.minute, 2);
        append_padded_number(owned, t.second, 2);
      }
      content = owned;
      break;
    }
    default: {
      int decimals = decimals_of(Tipo);
      if (decimals < 0) {  // kinds the CF-e does not use: the value as text
        text_of(true);
        empty = content.empty();
        break;
      }
      bool zero = true;
      if (valor.tipo() == TValor::Tipo::kMoeda) {
        zero = valor.moeda().IsZero();
        content = numero.Moeda(valor.moeda(), decimals);
      } else {
        owned = decimal_text(valor, decimals, zero);
        // A text that is not a number is written as "0.00".
        if (owned.empty()) owned = "0.00";
        content = owned;
      }
      empty = zero && !required;
      // The decimal point counts as a character, so tcDe2 with max 15 accepts 16 characters such
      // as "1234567890123.45", and padding uses min + 1.
      ++min;
      ++max;
      content = zeros_left(content, min, owned);
      break;
    }
  }

  // Printable ASCII the filter keeps counts a character per byte.
  bool keeps = !texto || (ParseTextoXML && filter_keeps(content, Opcoes.RetirarEspacos));
  if (Opcoes.Alertas) {
    // Numbers and dates are ASCII too.
    size_t length = keeps ? content.size() : base::Utf8Length(content);
    // Each later check replaces the earlier message, so a field raises at most one alert: too long
    // wins over too short, which wins over a missing value and over the tcEsp digit check.
    if (required && empty && min > 0) alerta = kNenhumValor;
    if (!empty && length < static_cast<size_t>(std::max(min, 0)))
      alerta = "Tamanho menor que o mínimo permitido";
    if (length > static_cast<size_t>(std::max(max, 0)))
      alerta = "Tamanho maior que o máximo permitido";
    // Lengths are measured on the content before the filter, so changes the filter makes are not
    // counted.
    if (!alerta.empty()) alertar_campo(Aparar(ID), tag, Descricao, alerta, empty, valor);
  }

  // An empty required field becomes an empty element; an empty optional field writes nothing.
  if (required && empty) {
    campo_vazio(tag, Atributo);
  } else if (!empty) {
    indent(Opcoes.NivelIdentacao);
    if (ParseTextoXML && !keeps)
      escrever_campo(tag, Atributo, FiltrarTextoXML(content));
    else
      escrever_campo(tag, Atributo, content);
  }
}

void TGerador::alertar_campo(std::string_view id, std::string_view tag, std::string_view Descricao,
                             std::string_view alerta, bool empty, const TValor& valor) {
  // Missing-value alerts and alerts on empty content carry no content; the others append the raw
  // value, as in "Tamanho maior que o máximo permitido [abc]".
  if (alerta == kNenhumValor || empty) return wAlerta(id, tag, Descricao, alerta);
  std::string texto;
  if (valor.tipo() != TValor::Tipo::kTexto) texto = as_text(valor);
  std::string_view conteudo = valor.tipo() == TValor::Tipo::kTexto ? valor.texto() : texto;
  std::string mensagem;
  mensagem.reserve(alerta.size() + conteudo.size() + 3);
  mensagem.append(alerta).append(" [").append(conteudo).append("]");
  wAlerta(id, tag, Descricao, mensagem);
}

void TGerador::campo_vazio(std::string_view tag, std::string_view Atributo) {
  TSaida& out = ArquivoFormatoXML;
  indent(Opcoes.NivelIdentacao);
  out.Acrescentar('<');
  out.Acrescentar(tag);
  // The attribute is written only in compact output.
  if (!Opcoes.IdentarXML && !Atributo.empty()) {
    out.Acrescentar(' ');
    out.Acrescentar(Atributo);
  }
  if (Opcoes.TagVaziaNoFormatoResumido) {
    out.Acrescentar("/>");
  } else {
    out.Acrescentar("></");
    out.Acrescentar(tag);
    out.Acrescentar('>');
  }
  line_end();
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  std::string digits = base::Somente_Numeros(base::TrimView(CNPJCPF));
  size_t n = digits.size();
  int ocorrencias = obrigatorio ? 1 : 0;
  // No digits, or more than 11, make a CNPJ; 1 to 11 digits make a CPF, so "123.456.789-09" with
  // its 11 digits is a CPF.
  if (n == 0 || n > 11) {
    // With PreencheZeros, a count other than 14 is padded to 14 or cut to the first 14; an empty
    // optional value stays empty and is left out.
    if ((obrigatorio || n > 0) && n != 14 && PreencheZeros)
      digits = n > 14 ? digits.substr(0, 14) : base::PadLeft(digits, 14, '0');
    wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digits);
    // The validity alert comes only when there are digits to check.
    if (!digits.empty() && !base::IsValidCnpj(digits))
      wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
  } else {
    if (PreencheZeros) digits = base::PadLeft(digits, 11, '0');
    wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencias, digits);
    if (!base::IsValidCpf(digits)) wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  if (!Opcoes.Alertas || base::TrimView(Alerta).empty()) return;
  // Each mark replaced in the text the previous ones left, in this order.
  std::string line = Opcoes.FormatoAlerta;
  std::string proxima;
  // Every occurrence of a mark is replaced in one pass into proxima. A value inserted for an
  // earlier mark is still searched for the later marks, which is why the order matters.
  auto substituir = [&](std::string_view marca, std::string_view valor) {
    size_t hit = line.find(marca);
    if (hit == std::string::npos) return;
    proxima.clear();
    size_t pos = 0;
    do {
      proxima.append(line, pos, hit - pos).append(valor);
      pos = hit + marca.size();
    } while ((hit = line.find(marca, pos)) != std::string::npos);
    proxima.append(line, pos);
    line.swap(proxima);
  };
  substituir("%TAGNIVEL%", tag_nivel_.Texto());
  substituir("%TAG%", TAG);
  substituir("%ID%", ID);
  substituir("%MSG%", Alerta);
  substituir("%DESCRICAO%", base::TrimView(Descricao));
  ListaDeAlertas.push_back(std::move(line));
}

}  // namespace tarvik::cfe
