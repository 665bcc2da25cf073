// TSessao: a Firebird session with what it keeps from one request to the next: the
// statements prepared on it, by SQL text, so that a statement run again is only
// bound and executed. They go with the session (a broken one takes its statements
// along). One user at a time.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/comando_preparado.h"
#include "db/valor.h"

namespace soci {
class session;
}

namespace tarvik::db {

class TSessao {
 public:
  // Keeps up to `max_comandos` statements; beyond it the least recently run is dropped
  // (statements whose text changes per request must not pile up on the server).
  explicit TSessao(std::unique_ptr<soci::session> sessao, size_t max_comandos = 64);
  ~TSessao();  // the statements before the session
  TSessao(const TSessao&) = delete;
  TSessao& operator=(const TSessao&) = delete;

  soci::session& Soci() { return *sessao_; }

  // Whether the server still answers (one round trip, no transaction).
  bool Responde() const;

  // Ends the transaction under way, if any (rolled back), and starts the ERP's own:
  // read committed, record version, no wait. Raises EDatabaseError.
  void IniciarTransacao();

  // Runs `sql` (with "?" placeholders) with `valores` through the statement this
  // session prepared for it and values of their signature (TComandoPreparado::
  // Assinatura), preparing it first when it has none; a `consulta` returns its rows.
  // A statement whose run fails is dropped.
  // Raises EDatabaseError with the server's message.
  TResultado Executar(const std::string& sql, const std::vector<TValue>& valores, bool consulta);

  // The statements prepared on this session so far, and those it keeps.
  size_t Preparacoes() const { return preparacoes_; }
  size_t ComandosGuardados() const { return comandos_.size(); }

 private:
  struct TGuardado {
    std::unique_ptr<TComandoPreparado> comando;
    std::list<std::string>::iterator uso;  // its place in uso_
  };

  // Declared first: destroyed after the statements prepared on it.
  std::unique_ptr<soci::session> sessao_;
  size_t max_comandos_;
  std::map<std::string, TGuardado> comandos_;
  std::list<std::string> uso_;  // keys of comandos_, the most recently run first
  size_t preparacoes_ = 0;
  // The address of the session's transaction handle: SOCI only gives it by starting a
  // transaction, so it is learned once per session.
  void* transacao_ = nullptr;
};

}  // namespace tarvik::db
