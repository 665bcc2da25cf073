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

namespace {

// Whether a session opened by `de` serves `para`: the same key, or one that names
// Firebird's default port (3050) where `para` names none.
bool ServeA(const TChaveSessao& de, const TChaveSessao& para) {
  if (de == para) return true;
  TChaveSessao sem_porta = de;
  std::string& nome = sem_porta.DatabaseName;
  const size_t porta = nome.find("/3050:");
  if (porta == std::string::npos || nome.find(':') != porta + 5) return false;
  nome.erase(porta, 5);
  return sem_porta == para;
}

}  // namespace

TChaveSessao TIBDatabase::Chave() const {
  return TChaveSessao{DatabaseName, base::ValueOfName(Params, "user_name"),
                      base::ValueOfName(Params, "password"), kCharsetErp};
}

void TIBDatabase::Open() {
  if (session_) return;
  chave_ = Chave();
  if (chave_.DatabaseName.empty()) throw EDatabaseError("Banco de dados não informado");
  session_ = AbrirSessao(Pool, chave_);
}

void TIBDatabase::Open(std::unique_ptr<TSessao> sessao, const TChaveSessao& chave) {
  if (sessao && !session_ && !chave.DatabaseName.empty() && ServeA(chave, Chave())) {
    chave_ = chave;
    session_ = std::move(sessao);
    return;
  }
  if (sessao) FecharSessao(Pool, chave, std::move(sessao));
  Open();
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
