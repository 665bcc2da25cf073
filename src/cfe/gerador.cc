#include "cfe/gerador.h"

#include <cmath>

#include "base/accents.h"
#include "base/cnpj_cpf.h"
#include "base/code_page.h"
#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::cfe {
namespace {

using base::Trim;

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
      if (valor.moeda().raw() % base::Currency::kScale != 0) return "0";
      return std::to_string(valor.moeda().raw() / base::Currency::kScale);
    case TValor::Tipo::kReal: {
      double r = valor.real();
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
      auto parsed = base::ParseDecimalLenient(valor.texto());
      zero = !parsed || *parsed == 0;
      return parsed ? base::FormatDecimal(*parsed, decimals) : std::string();
    }
  }
  return {};
}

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
    char plain = length > 0 ? base::PlainLetter(code) : 0;
    out += plain ? plain : ' ';
    i += length > 0 ? length : 1;
  }
  return out;
}

// True when the filter would leave `text` as it is: printable ASCII without markup
// characters, runs of blanks or blanks at either end.
bool filter_keeps(std::string_view text, bool retirar_espacos) {
  if (text.empty()) return true;
  if (text.front() == ' ' || text.back() == ' ') return false;
  char previous = 0;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
      return false;
    if (retirar_espacos && c == ' ' && previous == ' ') return false;
    previous = c;
  }
  return true;
}

}  // namespace

std::string TGerador::FiltrarTextoXML(std::string_view text) const {
  if (filter_keeps(text, Opcoes.RetirarEspacos)) return std::string(text);
  std::string step = Opcoes.RetirarAcentos ? plain_ascii(text) : base::ThroughAnsi(text);
  std::string out = base::EscapeMarkup(step);
  if (Opcoes.RetirarEspacos && out.find("  ") != std::string::npos) {
    std::string collapsed;
    collapsed.reserve(out.size());
    for (char c : out)
      if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
    out.swap(collapsed);
  }
  if (!base::TrimView(out).empty() && out.find_first_of("\r\n") != std::string::npos) {
    std::string joined;
    joined.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') {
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

bool TGerador::ListaDeNomes::Contem(const std::string& lista, std::string_view nome) {
  if (lista.empty()) return false;
  if (lista != fonte) {
    fonte = lista;
    itens.clear();
    size_t pos = 0;
    while (pos < lista.size()) {
      size_t end = lista.find('|', pos);
      if (end == std::string::npos) end = lista.size();
      if (end > pos) itens.push_back(lista.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  for (const std::string& item : itens)
    if (nome.starts_with(item)) return true;
  return false;
}

void TGerador::indent(int level) {
  if (Opcoes.IdentarXML && level > 0)
    ArquivoFormatoXML.append(static_cast<size_t>(level) * Opcoes.TamanhoIdentacao, ' ');
}

void TGerador::line_end() {
  if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  (void)ID;  // groups raise no alert of their own
  bool closing = TAG.starts_with('/');
  grupo(closing ? TAG.substr(1) : TAG, closing, Identar);
}

void TGerador::wFimGrupo(std::string_view TAG, bool Identar) { grupo(TAG, true, Identar); }

void TGerador::grupo(std::string_view bare, bool closing, bool Identar) {
  // The text between "<" and ">": an end tag's slash, the prefix, the name.
  std::string name;
  name.reserve(1 + Prefixo.size() + bare.size());
  if (closing) name += '/';
  name += Prefixo;
  name += bare;
  std::string_view prefixed = std::string_view(name).substr(closing ? 1 : 0);

  bool self_closing = bare.ends_with('/');
  if (!self_closing && !lista_nivel_.Contem(IgnorarTagNivel, bare)) {
    if (!closing) {
      tag_nivel_ += '<';
      tag_nivel_ += prefixed;
      tag_nivel_ += '>';
    } else {
      std::string open;
      open.reserve(prefixed.size() + 2);
      open += '<';
      open += prefixed;
      open += '>';
      if (tag_nivel_.ends_with(open)) {  // the usual case: the innermost group closes
        tag_nivel_.resize(tag_nivel_.size() - open.size());
      } else if (size_t at = tag_nivel_.find(open); at != std::string::npos) {
        tag_nivel_.erase(at, open.size());
      }
      if (name.starts_with("/det")) {
        size_t det = tag_nivel_.find("<det");
        if (det != std::string::npos) tag_nivel_.resize(det);
      }
    }
  }

  if (closing && Identar) --Opcoes.NivelIdentacao;
  int level = Opcoes.NivelIdentacao;
  if (lista_identacao_.Contem(IgnorarTagIdentacao, name)) --level;
  indent(level);
  ArquivoFormatoXML += '<';
  ArquivoFormatoXML += name;
  ArquivoFormatoXML += '>';
  line_end();
  if (!closing && Identar) ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const TValor& valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
  if (ocorrencias < 0) return;
  std::string_view id = base::TrimView(ID);
  std::string prefixed;
  std::string_view tag = base::TrimView(TAG);
  if (!Prefixo.empty()) tag = prefixed = Prefixo + std::string(tag);
  bool required = ocorrencias == 1;

  std::string owned;         // the content when it had to be built
  std::string_view content;  // the content, before the filter
  bool empty = false;
  std::string alerta;
  auto text_of = [&](bool trim) {
    if (valor.tipo() == TValor::Tipo::kTexto) {
      content = trim ? base::TrimView(valor.texto()) : valor.texto();
    } else {
      owned = as_text(valor);
      content = trim ? base::TrimView(owned) : std::string_view(owned);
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
      if (!base::IsAllDigits(content)) alerta = "Conteúdo inválido";
      break;
    case tcInt:
      owned = integer_text(valor);
      empty = owned == "0" && !required;
      if (static_cast<int>(owned.size()) < min)
        owned = base::PadLeft(owned, static_cast<size_t>(min), '0');
      content = owned;
      break;
    case tcDatCFe:
    case tcHorCFe: {
      base::TDateTime value = date_value(valor, tag);
      if (Tipo == tcDatCFe) {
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
      owned = decimal_text(valor, decimals, zero);
      if (owned.empty()) owned = "0.00";
      empty = zero && !required;
      ++min;
      ++max;
      if (static_cast<int>(owned.size()) < min)
        owned = base::PadLeft(owned, static_cast<size_t>(min), '0');
      content = owned;
      break;
    }
  }

  size_t length = base::Utf8Length(content);
  if (required && empty && min > 0) alerta = "Nenhum valor informado";
  if (!empty && length < static_cast<size_t>(std::max(min, 0)))
    alerta = "Tamanho menor que o mínimo permitido";
  if (length > static_cast<size_t>(std::max(max, 0)))
    alerta = "Tamanho maior que o máximo permitido";
  if (!alerta.empty()) {
    if (alerta != "Nenhum valor informado" && !empty) alerta += " [" + as_text(valor) + "]";
    wAlerta(id, tag, Descricao, alerta);
  }

  std::string& out = ArquivoFormatoXML;
  if (required && empty) {
    indent(Opcoes.NivelIdentacao);
    out += '<';
    out += tag;
    if (!Opcoes.IdentarXML && !Atributo.empty()) {
      out += ' ';
      out += Atributo;
    }
    if (Opcoes.TagVaziaNoFormatoResumido) {
      out += "/>";
    } else {
      out += "></";
      out += tag;
      out += '>';
    }
    line_end();
  } else if (!empty) {
    indent(Opcoes.NivelIdentacao);
    out += '<';
    out += tag;
    if (!Atributo.empty()) {
      out += ' ';
      out += Atributo;
    }
    out += '>';
    if (ParseTextoXML && !filter_keeps(content, Opcoes.RetirarEspacos))
      out += FiltrarTextoXML(content);
    else
      out += content;
    out += "</";
    out += tag;
    out += '>';
    line_end();
  }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  std::string digits = base::Somente_Numeros(base::TrimView(CNPJCPF));
  size_t n = digits.size();
  int ocorrencias = obrigatorio ? 1 : 0;
  if (n == 0 || n > 11) {
    if ((obrigatorio || n > 0) && n != 14 && PreencheZeros)
      digits = n > 14 ? digits.substr(0, 14) : base::PadLeft(digits, 14, '0');
    wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digits);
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
  if (base::TrimView(Alerta).empty()) return;
  std::string line = base::ReplaceAll(Opcoes.FormatoAlerta, "%TAGNIVEL%", tag_nivel_);
  line = base::ReplaceAll(line, "%TAG%", TAG);
  line = base::ReplaceAll(line, "%ID%", ID);
  line = base::ReplaceAll(line, "%MSG%", Alerta);
  line = base::ReplaceAll(line, "%DESCRICAO%", base::TrimView(Descricao));
  ListaDeAlertas.push_back(std::move(line));
}

}  // namespace tarvik::cfe
