#include "db/ib_database.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "base/text.h"
#include "db/database_error.h"
#include "db/session.h"
#include "db/session_pool.h"

namespace tarvik::db {
namespace {

soci::firebird_session_backend& backend(soci::session& session) {
  return *static_cast<soci::firebird_session_backend*>(session.get_backend());
}

[[noreturn]] void raise_status(const ISC_STATUS* status) {
  char text[512];
  std::string message;
  const ISC_STATUS* vector = status;
  while (fb_interpret(text, sizeof text, &vector) > 0) {
    if (!message.empty()) message += "\n";
    message += text;
  }
  throw EDatabaseError(base::DecodeUtf8OrAnsi(message));
}

}  // namespace

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (...) {
    // A connection that breaks while closing has nothing left to give back.
  }
}

void TIBDatabase::Open() {
  if (session_) return;
  chave_ = TChaveSessao{DatabaseName, base::ValueOfName(Params, "user_name"),
                        base::ValueOfName(Params, "password"), "WIN1252"};
  if (chave_.DatabaseName.empty()) throw EDatabaseError("Banco de dados não informado");
  session_ = AbrirSessao(Pool, chave_);
}

void TIBDatabase::Close() {
  if (!session_) return;
  FecharSessao(Pool, chave_, std::move(session_));
}

soci::session& TIBDatabase::Session() {
  if (!session_) throw EDatabaseError("Banco de dados não está aberto");
  return *session_;
}

TIBTransaction::~TIBTransaction() {
  try {
    if (active_) Rollback();
  } catch (...) {
    // Closing the session rolls it back as well.
  }
}

// The transaction the ERP's programs use: read committed, record version, no wait.
// SOCI's Firebird backend takes no transaction parameters, so the transaction it
// starts is replaced through its handle, which the statements then run in.
void TIBTransaction::StartTransaction() {
  if (active_) throw EDatabaseError("Transação já está ativa");
  soci::firebird_session_backend& session = backend(database_.Session());
  isc_tr_handle* handle = session.current_transaction();
  ISC_STATUS_ARRAY status;
  if (*handle && isc_rollback_transaction(status, handle)) raise_status(status);
  static const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                              isc_tpb_rec_version, isc_tpb_nowait};
  if (isc_start_transaction(status, handle, 1, &session.dbhp_, sizeof kTpb, kTpb))
    raise_status(status);
  active_ = true;
}

void TIBTransaction::Commit() {
  if (!active_) throw EDatabaseError("Transação não está ativa");
  try {
    database_.Session().commit();
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(base::DecodeUtf8OrAnsi(error.get_error_message()));
  }
  active_ = false;
}

void TIBTransaction::Rollback() {
  if (!active_) throw EDatabaseError("Transação não está ativa");
  active_ = false;
  try {
    database_.Session().rollback();
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(base::DecodeUtf8OrAnsi(error.get_error_message()));
  }
}

}  // namespace tarvik::db
