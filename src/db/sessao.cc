/*
 * Implements TSessao's statement cache, a map from key to statement plus a list ordered by last
 * run, where each map entry holds its list position for moves and removal. It also starts the
 * ERP's transaction through the Firebird API on the handle SOCI keeps, so SOCI's later statements
 * run in it.
 */
#include "db/sessao.h"

#include <ibase.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <algorithm>

#include "base/code_page.h"
#include "db/database_error.h"

namespace tarvik::db {
namespace {

// Assumes the session was opened with SOCI's Firebird backend.
soci::firebird_session_backend& backend(soci::session& session) {
  return *static_cast<soci::firebird_session_backend*>(session.get_backend());
}

[[noreturn]] void raise_status(const ISC_STATUS* status) {
  char text[512];
  std::string message;
  const ISC_STATUS* vector = status;
  // fb_interpret advances the vector one message at a time; the messages are joined by line
  // breaks.
  while (fb_interpret(text, sizeof text, &vector) > 0) {
    if (!message.empty()) message += "\n";
    message += text;
  }
  throw EDatabaseError(base::DecodeUtf8OrAnsi(message));
}

}  // namespace

TSessao::TSessao(std::unique_ptr<soci::session> sessao, size_t max_comandos)
    : sessao_(std::move(sessao)), max_comandos_(std::max<size_t>(max_comandos, 1)) {}

TSessao::~TSessao() {
  comandos_.clear();
  uso_.clear();
}

bool TSessao::Responde() const { return sessao_->is_connected(); }

// SOCI's Firebird backend takes no transaction parameters, so its transaction is
// replaced through the handle, which the statements then run in.
void TSessao::IniciarTransacao() {
  try {
    sessao_->rollback();
    if (!transacao_) {
      // Learned only on the first call; the rollback after it ends the transaction that asking
      // started.
      transacao_ = backend(*sessao_).current_transaction();
      sessao_->rollback();
    }
  } catch (const soci::soci_error& error) {
    throw ErroDoBanco(error);
  }
  static const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                              isc_tpb_rec_version, isc_tpb_nowait};
  ISC_STATUS_ARRAY status;
  // The handle is SOCI's own, so the transaction this fills is the one SOCI's statements use next.
  if (isc_start_transaction(status, static_cast<isc_tr_handle*>(transacao_), 1,
                            &backend(*sessao_).dbhp_, sizeof kTpb, kTpb))
    raise_status(status);
}

TResultado TSessao::Executar(const std::string& sql, const std::vector<TValue>& valores,
                             bool consulta) {
  // The same SQL run as a select and as a command, or with values of another signature, gets a
  // separate statement.
  std::string chave(1, consulta ? 'S' : 'X');
  chave.append(TComandoPreparado::Assinatura(valores)).append(1, ':').append(sql);
  auto found = comandos_.find(chave);
  try {
    if (found == comandos_.end()) {
      auto comando = std::make_unique<TComandoPreparado>(*sessao_, sql, valores, consulta);
      ++preparacoes_;
      uso_.push_front(chave);
      found = comandos_.emplace(chave, TGuardado{std::move(comando), uso_.begin()}).first;
      // The constructor keeps the limit at least 1, so the key dropped from the back is never the
      // one just added.
      if (comandos_.size() > max_comandos_) {
        comandos_.erase(uso_.back());
        uso_.pop_back();
      }
    } else {
      // splice moves the node without invalidating the iterator kept in the entry.
      uso_.splice(uso_.begin(), uso_, found->second.uso);
    }
  } catch (const soci::soci_error& error) {
    throw ErroDoBanco(error);
  }
  try {
    return found->second.comando->Executar(valores);
  } catch (const soci::soci_error& error) {
    // In what state the run left it is not known: it is prepared anew next time.
    uso_.erase(found->second.uso);
    comandos_.erase(found);
    throw ErroDoBanco(error);
  }
}

}  // namespace tarvik::db
