#include "db/ib_database.h"

#include <soci/soci.h>

#include "base/text.h"
#include "db/database_error.h"
#include "db/session.h"
#include "db/session_pool.h"

namespace tarvik::db {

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
  transacao_pedida_ = false;
  if (!session_) return;
  FecharSessao(Pool, chave_, std::move(session_));
}

soci::session& TIBDatabase::Session() { return Sessao().Soci(); }

TSessao& TIBDatabase::Sessao() {
  if (!session_) throw EDatabaseError("Banco de dados não está aberto");
  if (transacao_pedida_) {
    session_->IniciarTransacao();
    transacao_pedida_ = false;
  }
  return *session_;
}

void TIBDatabase::PedirTransacao() {
  if (!session_) throw EDatabaseError("Banco de dados não está aberto");
  // The work of statements run outside a transaction of ours is discarded now.
  try {
    session_->Soci().rollback();
  } catch (const soci::soci_error& error) {
    throw ErroDoBanco(error);
  }
  transacao_pedida_ = true;
}

void TIBDatabase::EncerrarTransacao(bool confirmar) {
  if (!session_) throw EDatabaseError("Banco de dados não está aberto");
  if (transacao_pedida_) {  // no statement ran: nothing to end
    transacao_pedida_ = false;
    return;
  }
  try {
    if (confirmar)
      session_->Soci().commit();
    else
      session_->Soci().rollback();
  } catch (const soci::soci_error& error) {
    throw ErroDoBanco(error);
  }
}

TIBTransaction::~TIBTransaction() {
  try {
    if (active_) Rollback();
  } catch (...) {
    // Closing the session rolls it back as well.
  }
}

void TIBTransaction::StartTransaction() {
  if (active_) throw EDatabaseError("Transação já está ativa");
  database_.PedirTransacao();
  active_ = true;
}

void TIBTransaction::Commit() {
  if (!active_) throw EDatabaseError("Transação não está ativa");
  database_.EncerrarTransacao(true);
  active_ = false;
}

void TIBTransaction::Rollback() {
  if (!active_) throw EDatabaseError("Transação não está ativa");
  active_ = false;
  database_.EncerrarTransacao(false);
}

}  // namespace tarvik::db
