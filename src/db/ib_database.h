// The database and transaction components of a data module: one Firebird session with
// one transaction, over SOCI. Text crosses the connection in Windows-1252 (the ERP's
// character set, so CHAR(n) columns keep their n characters) and is UTF-8 in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/session_pool.h"

namespace soci {
class session;
}

namespace tarvik::db {

// The character set of the ERP's sessions.
inline constexpr char kCharsetErp[] = "WIN1252";

class TIBDatabase {
 public:
  TIBDatabase();
  ~TIBDatabase();  // closes, discarding work not committed
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // "host:path", "host/port:path", or a local file path for the embedded engine.
  std::string DatabaseName;
  // Lines "user_name=..." and "password=..." (names without regard to case).
  std::vector<std::string> Params;
  // Where sessions come from and go back to; none: each Open attaches anew.
  TPoolSessoes* Pool = nullptr;

  // Opens a session on DatabaseName with the user and password of Params; raises
  // EDatabaseError with the server's message when it cannot. Does nothing when open.
  void Open();
  // Open, taking `sessao` (opened by `chave`, without a transaction) when `chave` is the
  // key Open would use, or that key with Firebird's default port (3050) named: that saves
  // asking Pool for another. Otherwise `sessao` goes back to Pool first.
  void Open(std::unique_ptr<TSessao> sessao, const TChaveSessao& chave);
  // The key Open uses: DatabaseName, the user and password of Params, kCharsetErp.
  TChaveSessao Chave() const;
  // Ends the session (back to Pool, if any); work not committed is rolled back (the
  // Firebird client would otherwise commit it).
  void Close();
  bool Connected() const { return session_ != nullptr; }
  // The open session, in the transaction StartTransaction asked for (started now, if
  // not yet); raises EDatabaseError when closed.
  soci::session& Session();
  TSessao& Sessao();

 private:
  friend class TIBTransaction;
  // StartTransaction's transaction starts with the first statement that needs it, so
  // that one ended before any statement costs no round trip.
  void PedirTransacao();
  void EncerrarTransacao(bool confirmar);

  std::unique_ptr<TSessao> session_;
  TChaveSessao chave_;
  bool transacao_pedida_ = false;
};

// The transaction of a database. Statements run without StartTransaction run in one
// the client starts by itself; Commit and Rollback end either (one that ran no
// statement ends without a round trip).
class TIBTransaction {
 public:
  explicit TIBTransaction(TIBDatabase& database) : database_(database) {}
  ~TIBTransaction();  // rolls back a transaction still active
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return active_; }

 private:
  TIBDatabase& database_;
  bool active_ = false;
};

}  // namespace tarvik::db
