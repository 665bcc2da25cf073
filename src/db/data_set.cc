/*
 * Backs the query component: the SQL lines are joined, each ":NAME" outside literals and comments
 * is turned into "?", and one value per occurrence is taken from the master's current row or from
 * the parameters, then run through the database's TSessao. A select's columns and rows are moved
 * into the dataset, with current_ as a cursor that equals the row count at Eof. TField only points
 * at a cell of rows_, so it reads correctly only until Close, Open or SetSQL replace the rows.
 * Parameters must be set after SetSQL, which clears them.
 */
#include "db/data_set.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "base/code_page.h"
#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/ib_database.h"
#include "db/sessao.h"

namespace tarvik::db {
namespace {

using Kind = TValue::Kind;

// A placeholder name starts with a letter or "_"; later characters may also be digits or "$".
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '$'; }

// The SQL with every ":NAME" outside literals and comments replaced by "?", and the
// names in the order they appear (a name used twice appears twice).
struct Placeholders {
  std::string sql;
  std::vector<std::string> names;
};

// For "select * from T where A = :A and B = ':X'" the result is "select * from T where A = ? and B
// = ':X'" with names {"A"}: the literal is copied whole.
Placeholders find_placeholders(std::string_view sql) {
  Placeholders result;
  size_t i = 0;
  // The end is clamped to the text's size, so an npos from a search that found nothing copies the
  // rest of the text.
  auto copy_to = [&](size_t end) {
    end = std::min(end, sql.size());
    result.sql.append(sql.substr(i, end - i));
    i = end;
  };
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // literal or quoted name; a doubled quote stays inside
      size_t end = i + 1;
      // A quote followed by the same quote is stepped over by two, so 'it''s' ends only at its
      // last quote; an unclosed literal runs to the end of the text.
      while (end < sql.size() && !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c)))
        end += sql[end] == c ? 2 : 1;
      copy_to(end + 1);
    } else if (sql.substr(i, 2) == "--") {
      // The newline itself is left for the plain branch, so the next line is scanned normally.
      copy_to(sql.find('\n', i));
    } else if (sql.substr(i, 2) == "/*") {
      size_t end = sql.find("*/", i + 2);
      // An unclosed block comment swallows the rest of the text, so no placeholder after it is
      // found.
      copy_to(end == std::string_view::npos ? end : end + 2);
    } else if (c == ':' && i + 1 < sql.size() && is_name_start(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && is_name_char(sql[end])) ++end;
      result.names.emplace_back(sql.substr(i + 1, end - i - 1));
      result.sql += '?';
      i = end;
    } else {
      result.sql += c;
      ++i;
    }
  }
  return result;
}

// The value as a number; nullopt for text, which must be converted. Null is zero.
std::optional<double> numeric(const TValue& value) {
  switch (value.kind) {
    case Kind::kNull:
      return 0;
    case Kind::kInteger:
      return static_cast<double>(value.integer);
    case Kind::kFloat:
    case Kind::kDateTime:
      return value.number;
    case Kind::kText:
    case Kind::kBytes:
      break;
  }
  return std::nullopt;
}

std::string upper(std::string_view name) { return base::UpperCase(name); }

[[noreturn]] void conversion_error(const std::string& text, const char* what) {
  throw base::EConvertError("'" + text + "' " + what);
}

}  // namespace

std::string TField::AsString() const {
  switch (value_->kind) {
    case Kind::kNull:
      return "";
    case Kind::kText:
    case Kind::kBytes:
      return value_->text;
    case Kind::kInteger:
      return std::to_string(value_->integer);
    case Kind::kFloat: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.15g", value_->number);
      // 40.9 prints as "40.9" with up to 15 significant digits, then the point becomes a comma:
      // "40,9".
      return base::ReplaceAll(buffer, ".", ",");
    }
    case Kind::kDateTime: {
      double day = std::floor(value_->number);
      // A value with no whole days is a time alone; one with no fraction is a date alone.
      if (day == 0) return base::FormatDateTime("hh:nn:ss", value_->number);
      if (day == value_->number) return base::FormatDateTime("dd/mm/yyyy", value_->number);
      return base::FormatDateTime("dd/mm/yyyy hh:nn:ss", value_->number);
    }
  }
  return "";
}

int32_t TField::AsInteger() const {
  if (std::optional<double> number = numeric(*value_)) {
    double rounded = std::nearbyint(*number);  // to nearest, halves to even
    // Written negated so that a NaN, for which both comparisons are false, is refused too; 3e9 is
    // refused, 2.5 becomes 2.
    if (!(rounded >= std::numeric_limits<int32_t>::min() &&
          rounded <= std::numeric_limits<int32_t>::max()))
      conversion_error(AsString(), "não é um valor inteiro válido");
    return static_cast<int32_t>(rounded);
  }
  std::optional<int> parsed = base::ParseInt(value_->text);
  if (!parsed) conversion_error(value_->text, "não é um valor inteiro válido");
  return *parsed;
}

double TField::AsFloat() const {
  if (std::optional<double> number = numeric(*value_)) return *number;
  std::optional<double> parsed = base::ParseDecimalLenient(value_->text);
  if (!parsed) conversion_error(value_->text, "não é um valor de ponto flutuante válido");
  return *parsed;
}

base::TDateTime TField::AsDateTime() const {
  // Text is never parsed as a date: any text or bytes value raises.
  if (std::optional<double> number = numeric(*value_)) return *number;
  conversion_error(value_->text, "não é uma data e hora válida");
}

const std::string& TField::AsBytes() const { return value_->text; }

// The fields are given as kind, text, integer, number; the fields not used by the kind are
// emptied.
void TParam::SetAsInteger(int64_t value) { value_ = TValue{TValue::Kind::kInteger, "", value, 0}; }
void TParam::SetAsFloat(double value) { value_ = TValue{TValue::Kind::kFloat, "", 0, value}; }
void TParam::SetAsString(std::string value) {
  value_ = TValue{TValue::Kind::kText, std::move(value), 0, 0};
}
void TParam::SetAsDateTime(base::TDateTime value) {
  value_ = TValue{TValue::Kind::kDateTime, "", 0, value};
}

void TDataSet::SetSQL(std::vector<std::string> lines) {
  // The dataset is closed first, so no rows of the old SQL outlive it; the master link is kept.
  Close();
  sql_ = std::move(lines);
  params_.clear();
}

std::string TDataSet::SQLText() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i) text += "\n";
    text += sql_[i];
  }
  return text;
}

// The name must occur in the current SQL; the parameter is created null on first use, and "Cod"
// and "COD" share one entry.
TParam& TDataSet::ParamByName(std::string_view name) {
  for (const std::string& used : find_placeholders(SQLText()).names)
    if (base::SameText(used, name)) return params_[upper(name)];
  throw EDatabaseError("Parâmetro '" + std::string(name) + "' não encontrado");
}

std::vector<TValue> TDataSet::BoundValues(const std::vector<std::string>& names) const {
  std::vector<TValue> values;
  for (const std::string& name : names) {
    // A column of an open master overrides a parameter of the same name; a master at Eof gives
    // null.
    if (master_ && master_->Active() && master_->HasField(name)) {
      const TDataSet& master = *master_;
      values.push_back(
          master.Eof()
              ? TValue()
              : master.rows_[master.current_][static_cast<size_t>(master.ColumnIndex(name))]);
      continue;
    }
    auto param = params_.find(upper(name));
    values.push_back(param == params_.end() ? TValue() : param->second.Value());
  }
  return values;
}

void TDataSet::Open() {
  // An open dataset is not run again: Close first to rerun with new parameter values.
  if (active_) return;
  Placeholders placeholders = find_placeholders(SQLText());
  TResultado resultado =
      database_.Sessao().Executar(placeholders.sql, BoundValues(placeholders.names), true);
  columns_ = std::move(resultado.Colunas);
  rows_ = std::move(resultado.Linhas);
  // An empty result leaves current_ equal to the row count, so Eof holds at once.
  current_ = 0;
  active_ = true;
}

void TDataSet::Close() {
  // columns_ is kept, so FieldByName still finds a column after Close and reads it as null.
  active_ = false;
  rows_.clear();
  current_ = 0;
}

int64_t TDataSet::ExecSQL() {
  // The rows, columns and cursor are left as they were.
  Placeholders placeholders = find_placeholders(SQLText());
  return database_.Sessao()
      .Executar(placeholders.sql, BoundValues(placeholders.names), false)
      .Alteradas;
}

void TDataSet::Next() {
  // Stops at the row count, so Next at Eof stays at Eof.
  if (current_ < rows_.size()) ++current_;
}

bool TDataSet::Locate(std::string_view field, int64_t value) {
  int column = ColumnIndex(field);
  if (column < 0) throw EDatabaseError("Campo '" + std::string(field) + "' não encontrado");
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TValue& cell = rows_[i][static_cast<size_t>(column)];
    // Dates and nulls never match; text matches when it parses to the value, so "42" matches 42.
    bool equal = (cell.kind == Kind::kInteger && cell.integer == value) ||
                 (cell.kind == Kind::kFloat && cell.number == static_cast<double>(value)) ||
                 (cell.kind == Kind::kText && base::ParseInt(cell.text) == value);
    if (equal) {
      current_ = i;
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(std::string_view field, std::string_view value) {
  int column = ColumnIndex(field);
  if (column < 0) throw EDatabaseError("Campo '" + std::string(field) + "' não encontrado");
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TValue& cell = rows_[i][static_cast<size_t>(column)];
    // The comparison is on the pt-BR text, so 40.9 matches "40,9"; nulls are skipped, so "" never
    // finds one.
    if (cell.kind != Kind::kNull && TField(field, &cell).AsString() == value) {
      current_ = i;
      return true;
    }
  }
  return false;
}

// A linear scan that returns the first match, which settles duplicate column names.
int TDataSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (base::SameText(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

bool TDataSet::HasField(std::string_view name) const { return ColumnIndex(name) >= 0; }

TField TDataSet::FieldByName(std::string_view name) const {
  // A static null gives the Eof field a target that outlives the call.
  static const TValue kNull;
  int column = ColumnIndex(name);
  if (column < 0) throw EDatabaseError("Campo '" + std::string(name) + "' não encontrado");
  if (Eof()) return TField(columns_[static_cast<size_t>(column)], &kNull);
  return TField(columns_[static_cast<size_t>(column)],
                &rows_[current_][static_cast<size_t>(column)]);
}

}  // namespace tarvik::db
