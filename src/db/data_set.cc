#include "db/data_set.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "base/code_page.h"
#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/ib_database.h"

namespace tarvik::db {
namespace {

using Kind = TValue::Kind;

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '$'; }

// The SQL with every ":NAME" outside literals and comments replaced by "?", and the
// names in the order they appear (a name used twice appears twice).
struct Placeholders {
  std::string sql;
  std::vector<std::string> names;
};

Placeholders find_placeholders(std::string_view sql) {
  Placeholders result;
  size_t i = 0;
  auto copy_to = [&](size_t end) {
    end = std::min(end, sql.size());
    result.sql.append(sql.substr(i, end - i));
    i = end;
  };
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // literal or quoted name; a doubled quote stays inside
      size_t end = i + 1;
      while (end < sql.size() && !(sql[end] == c && (end + 1 >= sql.size() || sql[end + 1] != c)))
        end += sql[end] == c ? 2 : 1;
      copy_to(end + 1);
    } else if (sql.substr(i, 2) == "--") {
      copy_to(sql.find('\n', i));
    } else if (sql.substr(i, 2) == "/*") {
      size_t end = sql.find("*/", i + 2);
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

std::string database_message(const soci::soci_error& error) {
  return base::DecodeUtf8OrAnsi(error.get_error_message());
}

std::tm to_tm(base::TDateTime value) {
  base::DateParts date = base::DecodeDate(value);
  base::TimeParts time = base::DecodeTime(value);
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  return tm;
}

// Storage for one bound parameter; its address must not change once bound.
struct UseSlot {
  soci::indicator indicator = soci::i_ok;
  int integer = 0;
  long long big = 0;
  double number = 0;
  std::string text;
  std::tm tm{};
};

void bind(soci::statement& statement, const TValue& value, UseSlot& slot) {
  switch (value.kind) {
    case Kind::kNull:
      slot.indicator = soci::i_null;
      statement.exchange(soci::use(slot.text, slot.indicator));
      break;
    case Kind::kInteger:
      if (value.integer >= std::numeric_limits<int>::min() &&
          value.integer <= std::numeric_limits<int>::max()) {
        slot.integer = static_cast<int>(value.integer);
        statement.exchange(soci::use(slot.integer));
      } else {
        slot.big = value.integer;
        statement.exchange(soci::use(slot.big));
      }
      break;
    case Kind::kFloat:
      slot.number = value.number;
      statement.exchange(soci::use(slot.number));
      break;
    case Kind::kText:
      slot.text = base::Utf8ToAnsi(value.text);
      statement.exchange(soci::use(slot.text));
      break;
    case Kind::kBytes:
      slot.text = value.text;
      statement.exchange(soci::use(slot.text));
      break;
    case Kind::kDateTime:
      slot.tm = to_tm(value.number);
      statement.exchange(soci::use(slot.tm));
      break;
  }
}

// Storage for one column of the select; its address must not change once bound.
struct IntoSlot {
  enum class Type { kText, kInteger, kBig, kFloat, kDate, kTime, kBlob } type = Type::kText;
  soci::indicator indicator = soci::i_ok;
  std::string text;
  int integer = 0;
  long long big = 0;
  double number = 0;
  std::tm tm{};
  std::unique_ptr<soci::blob> blob;
};

// Describes the columns of the prepared select and binds a slot to each. Binary blobs
// are described here: the backend's describe refuses them.
std::vector<std::string> define_columns(soci::session& session, soci::statement& statement,
                                        std::vector<IntoSlot>& slots) {
  auto& backend = *static_cast<soci::firebird_statement_backend*>(statement.get_backend());
  int count = backend.prepare_for_describe();
  std::vector<std::string> names;
  slots.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    IntoSlot& slot = slots[static_cast<size_t>(i)];
    const XSQLVAR& var = backend.sqldap_->sqlvar[i];
    short type = var.sqltype & ~1;
    std::string name;
    soci::data_type data_type = soci::dt_string;
    if (type == SQL_BLOB && var.sqlsubtype != 1) {
      name.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
      slot.type = IntoSlot::Type::kBlob;
      slot.blob = std::make_unique<soci::blob>(session);
      statement.exchange(soci::into(*slot.blob, slot.indicator));
      names.push_back(base::AnsiToUtf8(name));
      continue;
    }
    backend.describe_column(i + 1, data_type, name);
    names.push_back(base::AnsiToUtf8(name));
    switch (data_type) {
      case soci::dt_integer:
        slot.type = IntoSlot::Type::kInteger;
        statement.exchange(soci::into(slot.integer, slot.indicator));
        break;
      case soci::dt_long_long:
      case soci::dt_unsigned_long_long:
        slot.type = IntoSlot::Type::kBig;
        statement.exchange(soci::into(slot.big, slot.indicator));
        break;
      case soci::dt_double:
        slot.type = IntoSlot::Type::kFloat;
        statement.exchange(soci::into(slot.number, slot.indicator));
        break;
      case soci::dt_date:
        slot.type = type == SQL_TYPE_TIME ? IntoSlot::Type::kTime : IntoSlot::Type::kDate;
        statement.exchange(soci::into(slot.tm, slot.indicator));
        break;
      default:
        slot.type = IntoSlot::Type::kText;
        statement.exchange(soci::into(slot.text, slot.indicator));
        break;
    }
  }
  return names;
}

TValue read_slot(IntoSlot& slot) {
  TValue value;
  if (slot.indicator == soci::i_null) return value;
  switch (slot.type) {
    case IntoSlot::Type::kText:
      value.kind = Kind::kText;
      value.text = base::AnsiToUtf8(slot.text);
      break;
    case IntoSlot::Type::kInteger:
      value.kind = Kind::kInteger;
      value.integer = slot.integer;
      break;
    case IntoSlot::Type::kBig:
      value.kind = Kind::kInteger;
      value.integer = slot.big;
      break;
    case IntoSlot::Type::kFloat:
      value.kind = Kind::kFloat;
      value.number = slot.number;
      break;
    case IntoSlot::Type::kDate:
      value.kind = Kind::kDateTime;
      value.number = base::EncodeDate(slot.tm.tm_year + 1900, slot.tm.tm_mon + 1, slot.tm.tm_mday) +
                     base::EncodeTime(slot.tm.tm_hour, slot.tm.tm_min, slot.tm.tm_sec);
      break;
    case IntoSlot::Type::kTime:
      value.kind = Kind::kDateTime;
      value.number = base::EncodeTime(slot.tm.tm_hour, slot.tm.tm_min, slot.tm.tm_sec);
      break;
    case IntoSlot::Type::kBlob: {
      value.kind = Kind::kBytes;
      value.text.resize(slot.blob->get_len());
      if (!value.text.empty()) slot.blob->read(0, value.text.data(), value.text.size());
      break;
    }
  }
  return value;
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
      return base::ReplaceAll(buffer, ".", ",");
    }
    case Kind::kDateTime: {
      double day = std::floor(value_->number);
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
  if (std::optional<double> number = numeric(*value_)) return *number;
  conversion_error(value_->text, "não é uma data e hora válida");
}

const std::string& TField::AsBytes() const { return value_->text; }

void TParam::SetAsInteger(int64_t value) { value_ = TValue{TValue::Kind::kInteger, "", value, 0}; }
void TParam::SetAsFloat(double value) { value_ = TValue{TValue::Kind::kFloat, "", 0, value}; }
void TParam::SetAsString(std::string value) {
  value_ = TValue{TValue::Kind::kText, std::move(value), 0, 0};
}
void TParam::SetAsDateTime(base::TDateTime value) {
  value_ = TValue{TValue::Kind::kDateTime, "", 0, value};
}

void TDataSet::SetSQL(std::vector<std::string> lines) {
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

TParam& TDataSet::ParamByName(std::string_view name) {
  for (const std::string& used : find_placeholders(SQLText()).names)
    if (base::SameText(used, name)) return params_[upper(name)];
  throw EDatabaseError("Parâmetro '" + std::string(name) + "' não encontrado");
}

std::vector<TValue> TDataSet::BoundValues(const std::vector<std::string>& names) const {
  std::vector<TValue> values;
  for (const std::string& name : names) {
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
  if (active_) return;
  Placeholders placeholders = find_placeholders(SQLText());
  std::vector<TValue> values = BoundValues(placeholders.names);
  soci::session& session = database_.Session();
  std::vector<std::string> columns;
  std::vector<Row> rows;
  try {
    soci::statement statement(session);
    statement.alloc();
    statement.prepare(placeholders.sql);
    std::vector<UseSlot> uses(values.size());
    for (size_t i = 0; i < values.size(); ++i) bind(statement, values[i], uses[i]);
    std::vector<IntoSlot> slots;
    columns = define_columns(session, statement, slots);
    statement.define_and_bind();
    for (bool got = statement.execute(true); got; got = statement.fetch()) {
      Row& row = rows.emplace_back();
      for (IntoSlot& slot : slots) row.push_back(read_slot(slot));
    }
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(database_message(error));
  }
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  current_ = 0;
  active_ = true;
}

void TDataSet::Close() {
  active_ = false;
  rows_.clear();
  current_ = 0;
}

int64_t TDataSet::ExecSQL() {
  Placeholders placeholders = find_placeholders(SQLText());
  std::vector<TValue> values = BoundValues(placeholders.names);
  try {
    soci::statement statement(database_.Session());
    statement.alloc();
    statement.prepare(placeholders.sql);
    std::vector<UseSlot> uses(values.size());
    for (size_t i = 0; i < values.size(); ++i) bind(statement, values[i], uses[i]);
    statement.define_and_bind();
    statement.execute(true);
    return statement.get_affected_rows();
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(database_message(error));
  }
}

void TDataSet::Next() {
  if (current_ < rows_.size()) ++current_;
}

bool TDataSet::Locate(std::string_view field, int64_t value) {
  int column = ColumnIndex(field);
  if (column < 0) throw EDatabaseError("Campo '" + std::string(field) + "' não encontrado");
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TValue& cell = rows_[i][static_cast<size_t>(column)];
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
    if (cell.kind != Kind::kNull && TField(field, &cell).AsString() == value) {
      current_ = i;
      return true;
    }
  }
  return false;
}

int TDataSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (base::SameText(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

bool TDataSet::HasField(std::string_view name) const { return ColumnIndex(name) >= 0; }

TField TDataSet::FieldByName(std::string_view name) const {
  static const TValue kNull;
  int column = ColumnIndex(name);
  if (column < 0) throw EDatabaseError("Campo '" + std::string(name) + "' não encontrado");
  if (Eof()) return TField(columns_[static_cast<size_t>(column)], &kNull);
  return TField(columns_[static_cast<size_t>(column)],
                &rows_[current_][static_cast<size_t>(column)]);
}

}  // namespace tarvik::db
