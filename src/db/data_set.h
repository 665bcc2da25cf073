// TDataSet: a query or dataset component of the data module. It runs its SQL on the
// module's database with named parameters (":NAME"), holds the rows it read and a
// current row, and can take its parameters from the current row of a master dataset.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "db/valor.h"

namespace tarvik::db {

class TIBDatabase;

// A column of the current row. A null reads as the empty text or zero; a text read as
// a number must hold one (EConvertError otherwise).
class TField {
 public:
  TField(std::string_view name, const TValue* value) : name_(name), value_(value) {}

  const std::string& FieldName() const { return name_; }
  bool IsNull() const { return value_->kind == TValue::Kind::kNull; }
  // Numbers and dates in the pt-BR forms ("40,9", "15/12/2026", "14:30:05").
  std::string AsString() const;
  int32_t AsInteger() const;  // a number with decimals is rounded, halves to even
  double AsFloat() const;
  base::TDateTime AsDateTime() const;
  // The bytes of a binary column, or the text of any other.
  const std::string& AsBytes() const;

 private:
  std::string name_;
  const TValue* value_;
};

// A parameter of the SQL; unset parameters are null.
class TParam {
 public:
  void Clear() { value_ = TValue(); }
  void SetAsInteger(int64_t value);
  void SetAsFloat(double value);
  void SetAsString(std::string value);
  void SetAsDateTime(base::TDateTime value);  // a date, a time or both
  const TValue& Value() const { return value_; }

 private:
  TValue value_;
};

class TDataSet {
 public:
  explicit TDataSet(TIBDatabase& database) : database_(database) {}
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // The statement, line by line (the lines are joined with line breaks). Setting it
  // closes the dataset and forgets the parameters.
  void SetSQL(std::vector<std::string> lines);
  const std::vector<std::string>& SQL() const { return sql_; }
  std::string SQLText() const;

  // The dataset whose current row gives the parameters named like its columns, when
  // this one opens (master and detail).
  void SetMaster(const TDataSet* master) { master_ = master; }

  // A parameter of the SQL, by name without regard to case; raises EDatabaseError
  // when the SQL has no such parameter.
  TParam& ParamByName(std::string_view name);

  // Runs the select and reads its rows; the first becomes the current row. Raises
  // EDatabaseError with the server's message. Does nothing when open.
  void Open();
  void Close();
  bool Active() const { return active_; }
  // Runs a statement without rows (an update); returns the rows it changed.
  int64_t ExecSQL();

  bool IsEmpty() const { return rows_.empty(); }
  size_t RecordCount() const { return rows_.size(); }
  void First() { current_ = 0; }
  void Next();
  bool Eof() const { return current_ >= rows_.size(); }

  // Moves to the first row whose column equals the value; false, staying on the
  // current row, when none does.
  bool Locate(std::string_view field, int64_t value);
  bool Locate(std::string_view field, std::string_view value);

  // The column, by name without regard to case; of several with one name, the first
  // in the select list. Null when there is no current row. Raises EDatabaseError
  // "Campo 'X' não encontrado" when the select has no such column.
  TField FieldByName(std::string_view name) const;
  bool HasField(std::string_view name) const;
  const std::vector<std::string>& FieldNames() const { return columns_; }

 private:
  using Row = std::vector<TValue>;

  // Index of the column; -1 when there is none.
  int ColumnIndex(std::string_view name) const;
  // The parameter values of the SQL's placeholders, in order.
  std::vector<TValue> BoundValues(const std::vector<std::string>& names) const;

  TIBDatabase& database_;
  const TDataSet* master_ = nullptr;
  std::vector<std::string> sql_;
  std::map<std::string, TParam> params_;  // by upper-case name
  bool active_ = false;
  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  size_t current_ = 0;
};

}  // namespace tarvik::db
