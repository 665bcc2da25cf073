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

// The row of a line's first eight fields, `kind` read from the third.
void FillRow(const std::string_view* fields, int kind, TPdvIBPTaxRegistro& row) {
  row.NCM = base::TrimView(fields[0]);
  row.Excecao = base::TrimView(fields[1]);
  row.Tabela = static_cast<TPdvIBPTaxTabela>(kind);
  row.Descricao = base::TrimView(fields[3]);
  row.FederalNacional = ParseRate(fields[4]);
  row.FederalImportado = ParseRate(fields[5]);
  row.Estadual = ParseRate(fields[6]);
  row.Municipal = ParseRate(fields[7]);
}

// Whether `text` holds exactly `wanted` semicolons and no double quote. Eight bytes at
// a time: a byte equal to the one looked for is the zero of `word ^ pattern`, told
// exactly by its high bit; the bits are added up without branching.
bool HasSemicolons(std::string_view text, uint64_t wanted) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
  auto zeros = [](uint64_t word) { return ~(((word & kLows) + kLows) | word | kLows) >> 7; };
  uint64_t semicolons = 0, quotes = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    semicolons += zeros(word ^ (kOnes * ';'));  // a count per byte, at most 31 words
    quotes |= zeros(word ^ (kOnes * '"'));
  }
  uint64_t count = (semicolons * kOnes) >> 56;
  for (; at < text.size(); ++at) {
    count += text[at] == ';';
    quotes |= text[at] == '"';
  }
  return count == wanted && !quotes && text.size() < 8 * 31;
}

// The usual data line, read in one pass into `row`: thirteen fields, none beginning with
// a blank, the first eight plain or quoted whole (no doubled quote, nothing after the
// closing one), the last five without quotes, the kind a number. False for any other
// line, which SplitDataLine reads.
bool ReadPlainLine(std::string_view line, TPdvIBPTaxRegistro& row) {
  if (line.empty() || IsBlank(line.front()) || IsBlank(line.back())) return false;
  std::string_view fields[8];
  size_t pos = 0;
  for (std::string_view& field : fields) {
    if (pos == line.size()) return false;
    if (line[pos] == '"') {
      const void* close = std::memchr(line.data() + pos + 1, '"', line.size() - pos - 1);
      if (!close) return false;
      const size_t end = static_cast<const char*>(close) - line.data();
      field = line.substr(pos + 1, end - pos - 1);
      pos = end + 1;
    } else {
      const size_t end = FindSemicolon(line, pos);
      field = line.substr(pos, end - pos);
      pos = end;
    }
    if (pos == line.size() || line[pos] != ';') return false;
    if (++pos < line.size() && IsBlank(line[pos])) return false;
  }
  if (!HasSemicolons(line.substr(pos), kFieldCount - 9)) return false;
  int kind;
  if (fields[2].size() == 1 && static_cast<unsigned>(fields[2][0] - '0') < 10) {
    kind = fields[2][0] - '0';
  } else {
    std::optional<int> parsed = base::ParseInt(fields[2]);
    if (!parsed) return false;
    kind = *parsed;
  }
  FillRow(fields, kind, row);
  return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// A hash of the code that is the same without regard to (ASCII) case: eight bytes at a
// time with the case bit set in every byte.
uint32_t HashCode(std::string_view code) {
  uint64_t hash = code.size();
  for (size_t at = 0; at < code.size(); at += 8) {
    uint64_t word = 0;
    const size_t n = std::min<size_t>(8, code.size() - at);
    if (n == 8) {
      std::memcpy(&word, code.data() + at, 8);
    } else {
      for (size_t i = 0; i < n; ++i)
        word |= uint64_t{static_cast<unsigned char>(code[at + i])} << (8 * i);
    }
    hash = (hash ^ (word | 0x2020202020202020ULL)) * 0x9E3779B97F4A7C15ULL;
  }
  return static_cast<uint32_t>(hash >> 32);
}

// Whether `text` has an ASCII letter of either case: codes equal without regard to case
// differ in it.
bool HasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return Lower(c) >= 'a' && Lower(c) <= 'z'; });
}

// Whether `line` (not empty) is a row, read into `row`: thirteen fields and a kind that
// is a whole number.
bool LerRegistro(std::string_view line, TPdvIBPTaxRegistro& row,
                 std::vector<std::string_view>& fields, std::deque<std::string>& storage) {
  if (ReadPlainLine(line, row)) return true;
  SplitDataLine(line, fields, storage);
  if (fields.size() != kFieldCount) return false;
  std::optional<int> kind = base::ParseInt(fields[2]);
  if (!kind) return false;
  FillRow(fields.data(), *kind, row);
  return true;
}

// The code that reading the whole of `line` gives it, should it be a row, when its start
// alone tells: the line begins with neither a blank nor a quote and its first field
// holds neither a quote (the first quoted "Ex" may be unquoted) nor a byte above 0x7F
// (it may need decoding). False otherwise.
bool CodigoDoInicio(std::string_view line, std::string_view& codigo) {
  if (IsBlank(line.front()) || line.front() == '"') return false;
  const size_t end = FindSemicolon(line, 0);
  if (end == line.size()) return false;
  for (size_t i = 0; i < end; ++i)
    if (line[i] == '"' || static_cast<unsigned char>(line[i]) >= 0x80) return false;
  codigo = base::TrimView(line.substr(0, end));
  return true;
}

// The lines of a text: they end at CR LF, LF or CR; a break at the very end adds no
// empty line.
class TLinhas {
 public:
  explicit TLinhas(std::string_view text)
      : text_(text), cr_(std::min(text.find('\r'), text.size())) {}

  bool Proxima(std::string_view& line) {
    if (start_ >= text_.size()) return false;
    // The next CR is looked for only once passed: most files have none, or one a line.
    if (cr_ < start_) cr_ = std::min(text_.find('\r', start_), text_.size());
    const size_t lf = std::min(text_.find('\n', start_), text_.size());
    const size_t end = std::min(cr_, lf);
    line = text_.substr(start_, end - start_);
    start_ = end + 1 == lf && text_[end] == '\r' ? lf + 1 : end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t cr_;
  size_t start_ = 0;
};

}  // namespace

bool TPdvIBPTax::AbrirTabela(const std::filesystem::path& arquivo) {
  std::error_code error;
  if (!std::filesystem::exists(arquivo, error))
    throw EPdvIBPTax("Arquivo informado \"" + arquivo.string() + "\" não encontrando!");
  return AbrirTexto(base::ReadFileBytes(arquivo));
}

bool TPdvIBPTax::AbrirTexto(std::string bytes) {
  bytes_.reset();
  texto_ = std::move(bytes);
  std::string_view view = texto_;
  // A byte-order mark selects UTF-8 or UTF-16; without one the text is Windows-1252.
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    texto_ = base::Utf16ToUtf8(view.substr(2), view[0] == '\xFF');
    return Abrir(texto_, TCodificacao::utf8);
  }
  if (view.starts_with("\xEF\xBB\xBF")) return Abrir(view.substr(3), TCodificacao::marca);
  return Abrir(view, TCodificacao::ansi);
}

bool TPdvIBPTax::AbrirTexto(base::TFileBytes bytes) {
  std::string_view view = bytes.View();
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF"))
    return AbrirTexto(std::string(view));
  texto_.clear();
  bytes_ = std::move(bytes.Data);
  if (view.starts_with("\xEF\xBB\xBF")) return Abrir(view.substr(3), TCodificacao::marca);
  return Abrir(view, TCodificacao::ansi);
}

// Opening finds the lines of the table (from the second to the first empty one) and the
// code each begins with, and indexes them: every coupon needs that. The rest of a line
// is read when a look-up finds it.
bool TPdvIBPTax::Abrir(std::string_view text, TCodificacao codificacao) {
  std::lock_guard<std::mutex> trava(mutex_);
  text_ = text;
  codificacao_ = codificacao;
  candidatas_.clear();
  registros_.clear();
  storage_.clear();
  arquivo_.clear();
  arquivo_lido_ = false;
  itens_.registros_.clear();
  itens_lidos_ = false;
  for (auto& achados : achados_) achados.clear();
  indice_.clear();
  tem_registros_ = false;
  vigencia_inicio_ = vigencia_fim_ = 0;
  chave_arquivo_.clear();
  versao_arquivo_.clear();
  fonte_.clear();
  if (text.empty()) throw EPdvIBPTax("Arquivo de itens não foi baixado!");

  TLinhas linhas(text);
  std::string_view line;
  linhas.Proxima(line);  // the header
  candidatas_.reserve(text.size() / 128);
  while (linhas.Proxima(line) && !line.empty()) {
    if (candidatas_.empty()) LerFatos(Decodificada(line));
    TCandidata& candidata = candidatas_.emplace_back();
    candidata.linha = line;
    if (!CodigoDoInicio(line, candidata.codigo)) {
      // An unusual start: the line is read whole now.
      const TPdvIBPTaxRegistro* row = Ler(candidata);
      if (!row) continue;
      candidata.codigo = row->NCM;
    }
    candidata.hash = HashCode(candidata.codigo);  // while its bytes are at hand
  }
  for (TCandidata& candidata : candidatas_) {
    if (Ler(candidata)) {
      tem_registros_ = true;
      break;
    }
  }
  Indexar();
  return tem_registros_;
}

void TPdvIBPTax::LerFatos(std::string_view line) {
  std::vector<std::string_view> fields;
  SplitFields(line, fields, storage_);
  if (fields.size() != kFieldCount) return;
  vigencia_inicio_ = ParseDate(fields[8]);
  vigencia_fim_ = ParseDate(fields[9]);
  chave_arquivo_ = fields[10];
  versao_arquivo_ = fields[11];
  fonte_ = fields[12];
}

void TPdvIBPTax::Indexar() {
  indice_.assign(std::bit_ceil(candidatas_.size() * 2 + 2), 0);
  comprimentos_.resize(candidatas_.size());
  const size_t mask = indice_.size() - 1;
  for (size_t i = 0; i < candidatas_.size(); ++i) {
    TCandidata& candidata = candidatas_[i];
    comprimentos_[i] = static_cast<uint8_t>(std::min<size_t>(candidata.codigo.size(), 255));
    if (candidata.registro < 0) continue;
    const uint64_t hash = candidata.hash;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      uint64_t& entry = indice_[slot];
      if (!entry) {
        entry = hash << 32 | (i + 1);
        break;
      }
      const uint32_t last = static_cast<uint32_t>(entry);
      if (entry >> 32 == hash && base::SameText(candidatas_[last - 1].codigo, candidata.codigo)) {
        candidata.anterior = last;
        entry = hash << 32 | (i + 1);
        break;
      }
    }
  }
}

bool TPdvIBPTax::Ansi() const {
  if (codificacao_ == TCodificacao::marca)
    codificacao_ = base::IsValidUtf8(text_) ? TCodificacao::utf8 : TCodificacao::ansi;
  return codificacao_ == TCodificacao::ansi;
}

std::string_view TPdvIBPTax::Decodificada(std::string_view line) const {
  if (FindHighByte(line, 0) == line.size() || !Ansi()) return line;
  return storage_.emplace_back(base::AnsiToUtf8(line));
}

const TPdvIBPTaxRegistro* TPdvIBPTax::Ler(TCandidata& candidata) const {
  if (candidata.registro == 0) {
    TPdvIBPTaxRegistro row;
    std::vector<std::string_view> fields;
    if (LerRegistro(Decodificada(candidata.linha), row, fields, storage_)) {
      registros_.push_back(row);
      candidata.registro = static_cast<int32_t>(registros_.size());
    } else {
      candidata.registro = -1;
    }
  }
  return candidata.registro > 0 ? &registros_[candidata.registro - 1] : nullptr;
}

const std::vector<std::string_view>& TPdvIBPTax::Arquivo() const {
  std::lock_guard<std::mutex> trava(mutex_);
  if (!arquivo_lido_) {
    TLinhas linhas(text_);
    for (std::string_view line; linhas.Proxima(line);) arquivo_.push_back(Decodificada(line));
    arquivo_lido_ = true;
  }
  return arquivo_;
}

const TPdvIBPTaxRegistros& TPdvIBPTax::Itens() const {
  std::lock_guard<std::mutex> trava(mutex_);
  if (!itens_lidos_) {
    for (TCandidata& candidata : candidatas_)
      if (const TPdvIBPTaxRegistro* row = Ler(candidata)) itens_.registros_.push_back(row);
    itens_lidos_ = true;
  }
  return itens_;
}

const TPdvIBPTaxRegistro* TPdvIBPTax::Localizar(std::string_view codigo, bool parcial) const {
  if (!tem_registros_) throw EPdvIBPTax("Tabela de itens ainda não foi aberta!");
  codigo = base::TrimView(codigo);
  if (codigo.empty()) return nullptr;
  std::lock_guard<std::mutex> trava(mutex_);
  auto& achados = achados_[parcial ? 1 : 0];
  if (auto it = achados.find(std::string(codigo)); it != achados.end()) return it->second;
  const TPdvIBPTaxRegistro* achado = Buscar(codigo, parcial);
  achados.emplace(codigo, achado);
  return achado;
}

const TPdvIBPTaxRegistro* TPdvIBPTax::Buscar(std::string_view codigo, bool parcial) const {
  // The first row whose code equals `codigo` without regard to case: the earliest of the
  // chain of candidates that is a row.
  const TPdvIBPTaxRegistro* igual = nullptr;
  size_t igual_em = candidatas_.size();
  const uint64_t hash = HashCode(codigo);
  const size_t mask = indice_.size() - 1;
  for (size_t slot = hash & mask; indice_[slot]; slot = (slot + 1) & mask) {
    uint32_t at = static_cast<uint32_t>(indice_[slot]);
    if (indice_[slot] >> 32 != hash || !base::SameText(candidatas_[at - 1].codigo, codigo))
      continue;
    for (; at; at = candidatas_[at - 1].anterior) {
      if (const TPdvIBPTaxRegistro* row = Ler(candidatas_[at - 1])) {
        igual = row;
        igual_em = at - 1;
      }
    }
    break;
  }
  if (!parcial) return igual;
  // Partial: the first row whose code contains `codigo`. Without letters in it, a row
  // before the equal one can only contain it in a longer code.
  const bool por_comprimento = !HasLetter(codigo) && codigo.size() < 255;
  const size_t limite = por_comprimento ? igual_em : candidatas_.size();
  for (size_t i = 0; i < limite; ++i) {
    if (por_comprimento && comprimentos_[i] <= codigo.size()) continue;
    TCandidata& candidata = candidatas_[i];
    if (candidata.registro < 0 || candidata.codigo.find(codigo) == std::string_view::npos) continue;
    if (const TPdvIBPTaxRegistro* row = Ler(candidata)) return row;
  }
  return por_comprimento ? igual : nullptr;  // with letters, equal is not contained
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
