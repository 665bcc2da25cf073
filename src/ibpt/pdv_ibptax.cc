#include "ibpt/pdv_ibptax.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/number_parse.h"
#include "base/text.h"

namespace tarvik::ibpt {
namespace {

constexpr size_t kFieldCount = 13;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Position of the first byte above 0x7F at or after `from`, or the text's size.
size_t FindHighByte(std::string_view text, size_t from) {
  for (; from + 8 <= text.size(); from += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
  return from;
}

// Position of the first ";" at or after `from`, or the text's size. Fields are a few
// bytes long, so eight are tested at once rather than through a call to memchr
// (little-endian: the lowest byte of a word is the first).
size_t FindSemicolon(std::string_view text, size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  for (; from + 8 <= text.size(); from += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    uint64_t diff = word ^ (kOnes * ';');
    uint64_t zeros = (diff - kOnes) & ~diff & kHighs;
    if (zeros) return from + std::countr_zero(zeros) / 8;
  }
  while (from < text.size() && text[from] != ';') ++from;
  return from;
}

// Lines end at CR LF, LF or CR; a break at the very end adds no empty line. Lines of
// Windows-1252 text (`ansi`) that are not plain ASCII are converted to UTF-8 into
// `storage`; the others are views into `text`.
std::vector<std::string_view> SplitLines(std::string_view text, bool ansi,
                                         std::deque<std::string>& storage) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 128);
  // The next CR and the next byte above 0x7F are looked for only once passed.
  size_t high = ansi ? FindHighByte(text, 0) : text.size();
  size_t cr = std::min(text.find('\r'), text.size());
  size_t start = 0;
  while (start < text.size()) {
    if (cr < start) cr = std::min(text.find('\r', start), text.size());
    size_t lf = std::min(text.find('\n', start), text.size());
    size_t end = std::min(cr, lf);
    std::string_view line = text.substr(start, end - start);
    if (high < end) {
      line = storage.emplace_back(base::AnsiToUtf8(line));
      high = FindHighByte(text, end);
    }
    lines.push_back(line);
    start = end + 1 == lf && text[end] == '\r' ? lf + 1 : end + 1;
  }
  return lines;
}

// The fields of one line, as views into it or, for a value that differs from its text
// (a quoted field with "" inside), into `storage`. A field that begins with a double
// quote runs to the matching quote ("" stands for one quote); text between the closing
// quote and the next ";" forms a field of its own. Any other field runs to the next ";".
// Blanks after a ";" are skipped, and a ";" at the end of the line gives one more, empty
// field. An empty line gives no field.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields,
                 std::deque<std::string>& storage) {
  fields.clear();
  size_t pos = 0;
  auto skip_blanks = [&] {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
  };
  while (pos < line.size()) {
    if (line[pos] == '"') {
      size_t close = line.find('"', ++pos);
      bool doubled = false;
      while (close != std::string_view::npos && close + 1 < line.size() && line[close + 1] == '"') {
        doubled = true;
        close = line.find('"', close + 2);
      }
      std::string_view value = line.substr(pos, close - pos);  // to the end when unclosed
      if (doubled)
        fields.push_back(storage.emplace_back(base::ReplaceAll(value, "\"\"", "\"")));
      else
        fields.push_back(value);
      pos = close == std::string_view::npos ? line.size() : close + 1;
      skip_blanks();
    } else {
      size_t end = FindSemicolon(line, pos);
      fields.push_back(line.substr(pos, end - pos));
      pos = end;
    }
    if (pos == line.size()) break;
    if (line[pos] != ';') continue;
    ++pos;
    skip_blanks();
    if (pos == line.size()) fields.emplace_back();
  }
}

// The fields of a data line: the line trimmed, or else the line as it stands with its
// first quoted "Ex" unquoted (a description that quotes the word breaks the quoting).
void SplitDataLine(std::string_view line, std::vector<std::string_view>& fields,
                   std::deque<std::string>& storage) {
  SplitFields(base::TrimView(line), fields, storage);
  if (fields.size() == kFieldCount) return;
  size_t at = line.find("\"Ex\"");
  if (at != std::string_view::npos) {
    std::string& fixed = storage.emplace_back(line);
    line = fixed.replace(at, 4, "Ex");
  }
  SplitFields(line, fields, storage);
}

// "dd/mm/yyyy"; anything else is the zero date.
base::TDateTime ParseDate(std::string_view text) {
  text = base::TrimView(text);
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return 0;
  auto day = base::ParseInt(text.substr(0, 2));
  auto month = base::ParseInt(text.substr(3, 2));
  auto year = base::ParseInt(text.substr(6, 4));
  base::TDateTime date = 0;
  if (!day || !month || !year || !base::TryEncodeDate(*year, *month, *day, date)) return 0;
  return date;
}

// Rates are read leniently ("." or "," as separator, an unreadable rate is 0). The
// usual form, digits with at most one separator, is read directly: the quotient of two
// exact doubles is the correctly rounded value a general parser gives.
double ParseRate(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (text.empty() || text.size() >= std::size(kPowersOfTen)) return base::StrToFloatDef(text, 0);
  int64_t digits = 0;
  size_t decimals = 0;
  bool separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto digit = static_cast<unsigned>(text[i] - '0');
    if (digit < 10) {
      digits = digits * 10 + digit;
    } else if ((text[i] == '.' || text[i] == ',') && !separator) {
      separator = true;
      decimals = text.size() - i - 1;
    } else {
      return base::StrToFloatDef(text, 0);  // blanks, signs, more separators
    }
  }
  return static_cast<double>(digits) / kPowersOfTen[decimals];
}

}  // namespace

bool TPdvIBPTax::AbrirTabela(const std::filesystem::path& arquivo) {
  std::error_code error;
  if (!std::filesystem::exists(arquivo, error))
    throw EPdvIBPTax("Arquivo informado \"" + arquivo.string() + "\" não encontrando!");
  return AbrirTexto(base::ReadWholeFile(arquivo));
}

bool TPdvIBPTax::AbrirTexto(std::string bytes) {
  itens_.clear();
  storage_.clear();
  for (auto& achados : achados_) achados.clear();
  // A byte-order mark selects UTF-8 or UTF-16; without one the text is Windows-1252.
  std::string_view view = bytes;
  bool ansi = false;
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    texto_ = base::Utf16ToUtf8(view.substr(2), view[0] == '\xFF');
    view = texto_;
  } else {
    texto_ = std::move(bytes);
    view = texto_;
    if (view.starts_with("\xEF\xBB\xBF")) {
      view.remove_prefix(3);
      ansi = !base::IsValidUtf8(view);  // a mark over bytes that are not UTF-8 is wrong
    } else {
      ansi = true;
    }
  }
  arquivo_ = SplitLines(view, ansi, storage_);
  CarregarItens();
  return !itens_.empty();
}

void TPdvIBPTax::CarregarItens() {
  if (arquivo_.empty()) throw EPdvIBPTax("Arquivo de itens não foi baixado!");
  vigencia_inicio_ = vigencia_fim_ = 0;
  chave_arquivo_.clear();
  versao_arquivo_.clear();
  fonte_.clear();
  itens_.clear();

  std::vector<std::string_view> fields;
  if (arquivo_.size() > 1) {
    SplitFields(arquivo_[1], fields, storage_);
    if (fields.size() == kFieldCount) {
      vigencia_inicio_ = ParseDate(fields[8]);
      vigencia_fim_ = ParseDate(fields[9]);
      chave_arquivo_ = fields[10];
      versao_arquivo_ = fields[11];
      fonte_ = fields[12];
    }
  }

  itens_.reserve(arquivo_.size() - 1);
  for (size_t i = 1; i < arquivo_.size(); ++i) {
    SplitDataLine(arquivo_[i], fields, storage_);
    if (fields.empty()) break;  // an empty line ends the table
    if (fields.size() != kFieldCount) continue;
    // A kind that is not a whole number rejects the line.
    std::optional<int> kind = base::ParseInt(fields[2]);
    if (!kind) continue;
    TPdvIBPTaxRegistro& row = itens_.emplace_back();
    row.NCM = base::TrimView(fields[0]);
    row.Excecao = base::TrimView(fields[1]);
    row.Tabela = static_cast<TPdvIBPTaxTabela>(*kind);
    row.Descricao = base::TrimView(fields[3]);
    row.FederalNacional = ParseRate(fields[4]);
    row.FederalImportado = ParseRate(fields[5]);
    row.Estadual = ParseRate(fields[6]);
    row.Municipal = ParseRate(fields[7]);
  }
}

const TPdvIBPTaxRegistro* TPdvIBPTax::Localizar(std::string_view codigo, bool parcial) const {
  if (itens_.empty()) throw EPdvIBPTax("Tabela de itens ainda não foi aberta!");
  codigo = base::TrimView(codigo);
  if (codigo.empty()) return nullptr;
  std::lock_guard<std::mutex> trava(achados_mutex_);
  auto& achados = achados_[parcial ? 1 : 0];
  if (auto it = achados.find(std::string(codigo)); it != achados.end()) return it->second;
  const TPdvIBPTaxRegistro* achado = nullptr;
  for (const TPdvIBPTaxRegistro& row : itens_) {
    bool match =
        parcial ? row.NCM.find(codigo) != std::string::npos : base::SameText(row.NCM, codigo);
    if (match) {
      achado = &row;
      break;
    }
  }
  achados.emplace(codigo, achado);
  return achado;
}

bool TPdvIBPTax::Procurar(std::string_view ACodigo, std::string& ex, std::string& descricao,
                          int& tabela, double& aliqFedNac, double& aliqFedImp, double& aliqEstadual,
                          double& aliqMunicipal, bool BuscaParcial) const {
  const TPdvIBPTaxRegistro* row = Localizar(ACodigo, BuscaParcial);
  if (!row) return false;
  ex = std::string(row->Excecao);
  descricao = std::string(row->Descricao);
  tabela = static_cast<int>(row->Tabela);
  aliqFedNac = row->FederalNacional;
  aliqFedImp = row->FederalImportado;
  aliqEstadual = row->Estadual;
  aliqMunicipal = row->Municipal;
  return true;
}

}  // namespace tarvik::ibpt
