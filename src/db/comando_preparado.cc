/*
 * Runs SQL through a Firebird statement prepared once with SOCI. The constructor prepares the SQL
 * and binds one UseSlot per parameter, typed by the values it is given. For a query it also
 * describes the columns and binds one IntoSlot to each. Executar copies each call's values into
 * those same slots, executes, and for a query turns every fetched row back into TValues. Text is
 * converted from UTF-8 to the ANSI code page on the way in and back on the way out, while bytes
 * pass unchanged.
 */
#include "db/comando_preparado.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <ctime>
#include <limits>
#include <optional>

#include "base/code_page.h"
#include "base/date_time.h"

namespace tarvik::db {
namespace {

using Kind = TValue::Kind;

// Only hour, minute and second are carried. tm_year counts from 1900 and tm_mon from 0, so
// 2024-03-05 gives tm_year 124 and tm_mon 2.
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

// Storage for one bound parameter, of the C++ type it was bound as; its address must
// not change once bound.
struct UseSlot {
  // Fixed when the command is prepared; every later value is put into the member of this type.
  enum class Type { kText, kInteger, kBig, kFloat, kDateTime } type = Type::kText;
  soci::indicator indicator = soci::i_ok;
  int integer = 0;
  long long big = 0;
  double number = 0;
  std::string text;
  std::tm tm{};
};

// The type a value binds as; none for a null, which binds as any.
std::optional<UseSlot::Type> use_type(const TValue& value) {
  // An integer binds as int only when it fits. For example, 3000000000 is above 2147483647 and so
  // binds as kBig. Bytes bind as text, like strings.
  switch (value.kind) {
    case Kind::kNull:
      return std::nullopt;
    case Kind::kInteger:
      if (value.integer >= std::numeric_limits<int>::min() &&
          value.integer <= std::numeric_limits<int>::max())
        return UseSlot::Type::kInteger;
      return UseSlot::Type::kBig;
    case Kind::kFloat:
      return UseSlot::Type::kFloat;
    case Kind::kText:
    case Kind::kBytes:
      return UseSlot::Type::kText;
    case Kind::kDateTime:
      return UseSlot::Type::kDateTime;
  }
  return std::nullopt;
}

// Registers the slot's member of its type with the statement. The order of these calls gives the
// parameters' positions.
void bind(soci::statement& statement, UseSlot& slot) {
  switch (slot.type) {
    case UseSlot::Type::kText:
      statement.exchange(soci::use(slot.text, slot.indicator));
      break;
    case UseSlot::Type::kInteger:
      statement.exchange(soci::use(slot.integer, slot.indicator));
      break;
    case UseSlot::Type::kBig:
      statement.exchange(soci::use(slot.big, slot.indicator));
      break;
    case UseSlot::Type::kFloat:
      statement.exchange(soci::use(slot.number, slot.indicator));
      break;
    case UseSlot::Type::kDateTime:
      statement.exchange(soci::use(slot.tm, slot.indicator));
      break;
  }
}

// Puts the value in its slot, which binds its type (or the value is a null).
void assign(UseSlot& slot, const TValue& value) {
  // A null only sets the indicator and leaves the slot's earlier contents. An integer fills both
  // int and long long, so whichever one the slot was bound as holds it.
  slot.indicator = value.kind == Kind::kNull ? soci::i_null : soci::i_ok;
  switch (value.kind) {
    case Kind::kNull:
      break;
    case Kind::kInteger:
      slot.integer = static_cast<int>(value.integer);
      slot.big = value.integer;
      break;
    case Kind::kFloat:
      slot.number = value.number;
      break;
    case Kind::kText:
      slot.text = base::Utf8ToAnsi(value.text);
      break;
    case Kind::kBytes:
      slot.text = value.text;
      break;
    case Kind::kDateTime:
      slot.tm = to_tm(value.number);
      break;
  }
}

// Storage for one column of the select; its address must not change once bound.
struct IntoSlot {
  // kDate and kTime both read into tm. They are kept apart so that read_slot knows whether to add
  // a date.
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
  // Uses the Firebird backend directly for its describe and its XSQLDA. Clearing the low bit of
  // sqltype drops Firebird's nullable flag.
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
    // Subtype 1 is a text blob, which is described like a text column. Any other blob is bound to
    // a soci::blob under the column's alias.
    if (type == SQL_BLOB && var.sqlsubtype != 1) {
      name.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
      slot.type = IntoSlot::Type::kBlob;
      slot.blob = std::make_unique<soci::blob>(session);
      statement.exchange(soci::into(*slot.blob, slot.indicator));
      names.push_back(base::AnsiToUtf8(name));
      continue;
    }
    // describe_column counts columns from 1.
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
        // Both dates and times come back as dt_date. SQL_TYPE_TIME marks the columns that carry no
        // date.
        slot.type = type == SQL_TYPE_TIME ? IntoSlot::Type::kTime : IntoSlot::Type::kDate;
        statement.exchange(soci::into(slot.tm, slot.indicator));
        break;
      // Every other type, text blobs included, is read as a string.
      default:
        slot.type = IntoSlot::Type::kText;
        statement.exchange(soci::into(slot.text, slot.indicator));
        break;
    }
  }
  return names;
}

// Closes the blob read, while its transaction lasts: the statement and its blob
// outlive the transaction, and a blob left open cannot be closed after it.
void close_blob(soci::blob& blob) {
  static_cast<soci::firebird_blob_backend*>(blob.get_backend())->assign(ISC_QUAD{});
}

TValue read_slot(IntoSlot& slot) {
  TValue value;
  // A null column yields the value as default-constructed.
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
      // A date column's value is its date plus its time of day.
      value.number = base::EncodeDate(slot.tm.tm_year + 1900, slot.tm.tm_mon + 1, slot.tm.tm_mday) +
                     base::EncodeTime(slot.tm.tm_hour, slot.tm.tm_min, slot.tm.tm_sec);
      break;
    case IntoSlot::Type::kTime:
      value.kind = Kind::kDateTime;
      value.number = base::EncodeTime(slot.tm.tm_hour, slot.tm.tm_min, slot.tm.tm_sec);
      break;
    case IntoSlot::Type::kBlob: {
      value.kind = Kind::kBytes;
      // Sized to the blob's length. A blob of length 0 is not read.
      value.text.resize(slot.blob->get_len());
      if (!value.text.empty()) slot.blob->read(0, value.text.data(), value.text.size());
      // Closed right after reading, while the fetch's transaction still lasts.
      close_blob(*slot.blob);
      break;
    }
  }
  return value;
}

}  // namespace

// The slots are declared before the statement, which is destroyed first.
struct TComandoPreparado::Ligacoes {
  std::vector<UseSlot> uses;
  std::vector<IntoSlot> intos;
  std::vector<std::string> colunas;
  bool consulta = false;
  // Optional so that the statement can be built in the constructor, after the slots it points
  // into.
  std::optional<soci::statement> statement;
};

// Order matters: alloc, then prepare, then the parameter bindings, then the column bindings, then
// define_and_bind. A null in `valores` binds as text.
TComandoPreparado::TComandoPreparado(soci::session& session, const std::string& sql,
                                     const std::vector<TValue>& valores, bool consulta)
    : ligacoes_(std::make_unique<Ligacoes>()) {
  Ligacoes& l = *ligacoes_;
  l.consulta = consulta;
  soci::statement& statement = l.statement.emplace(session);
  statement.alloc();
  statement.prepare(sql);
  // Resized once before any binding, since a reallocation would move slots whose addresses the
  // statement already holds.
  l.uses.resize(valores.size());
  for (size_t i = 0; i < valores.size(); ++i) {
    l.uses[i].type = use_type(valores[i]).value_or(UseSlot::Type::kText);
    bind(statement, l.uses[i]);
  }
  if (consulta) l.colunas = define_columns(session, statement, l.intos);
  statement.define_and_bind();
}

// Blobs are closed before the statement is cleaned up. When the server is gone, the handles are
// zeroed so that the destructors free only client memory.
TComandoPreparado::~TComandoPreparado() {
  for (IntoSlot& slot : ligacoes_->intos) {
    if (!slot.blob) continue;
    try {
      close_blob(*slot.blob);
    } catch (...) {
      // Its session is gone: nothing to close on the server.
      static_cast<soci::firebird_blob_backend*>(slot.blob->get_backend())->bhp_ = 0;
    }
  }
  soci::statement& statement = *ligacoes_->statement;
  try {
    statement.clean_up();
  } catch (...) {
    // The server is gone and the statement with it: only the client's memory is left
    // to free, which the statement's own destructor does once it has no handle.
    static_cast<soci::firebird_statement_backend*>(statement.get_backend())->stmtp_ = 0;
  }
}

// One letter per value, from 'a' plus the type's position: kText 'a', kInteger 'b', kBig 'c',
// kFloat 'd', kDateTime 'e', and '-' for a null. For example, ("x", 5, null) gives "ab-".
std::string TComandoPreparado::Assinatura(const std::vector<TValue>& valores) {
  std::string assinatura;
  for (const TValue& valor : valores) {
    std::optional<UseSlot::Type> type = use_type(valor);
    assinatura += type ? static_cast<char>('a' + static_cast<int>(*type)) : '-';
  }
  return assinatura;
}

// Values are assigned by position, so `valores` may have no more entries than the constructor was
// given.
TResultado TComandoPreparado::Executar(const std::vector<TValue>& valores) {
  Ligacoes& l = *ligacoes_;
  for (size_t i = 0; i < valores.size(); ++i) assign(l.uses[i], valores[i]);
  soci::statement& statement = *l.statement;
  TResultado resultado;
  if (!l.consulta) {
    // Without a select there are no rows; only the count of changed rows is returned.
    statement.execute(true);
    resultado.Alteradas = statement.get_affected_rows();
    return resultado;
  }
  resultado.Colunas = l.colunas;
  // execute(true) fetches the first row, if any, and each fetch() the next. The slots are read
  // after every fetch because the next fetch overwrites them.
  for (bool got = statement.execute(true); got; got = statement.fetch()) {
    std::vector<TValue>& row = resultado.Linhas.emplace_back();
    row.reserve(l.intos.size());
    for (IntoSlot& slot : l.intos) row.push_back(read_slot(slot));
  }
  return resultado;
}

}  // namespace tarvik::db
