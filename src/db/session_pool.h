// Idle Firebird attachments kept for the next request: attaching costs about as much as
// the rest of an issue. Keyed by everything that opens one (database, user, password,
// character set), so a changed INI opens a new attachment; an idle one is checked
// before it is handed out (one round trip), so a server that went down fails at once,
// and one that does not answer is dropped with the statements prepared on it. Sessions
// come back without a transaction. Thread-safe; each session serves one user at a time.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/sessao.h"

namespace tarvik::db {

struct TChaveSessao {
  std::string DatabaseName, User, Password, Charset;
  auto operator<=>(const TChaveSessao&) const = default;
};

class TPoolSessoes {
 public:
  explicit TPoolSessoes(size_t max_ociosas_por_chave = 4);
  ~TPoolSessoes();
  TPoolSessoes(const TPoolSessoes&) = delete;
  TPoolSessoes& operator=(const TPoolSessoes&) = delete;

  // An idle session of `chave` that still answers, else a new one (OpenSession's errors).
  std::unique_ptr<TSessao> Obter(const TChaveSessao& chave);
  // Takes back a session whose work is committed or rolled back; beyond the limit it
  // is closed.
  void Devolver(const TChaveSessao& chave, std::unique_ptr<TSessao> sessao);

 private:
  size_t max_ociosas_;
  std::mutex mutex_;
  std::map<TChaveSessao, std::vector<std::unique_ptr<TSessao>>> ociosas_;
};

// A session from `pool` when there is one, otherwise a session of its own.
std::unique_ptr<TSessao> AbrirSessao(TPoolSessoes* pool, const TChaveSessao& chave);
// Ends the session's transaction and gives it back to `pool`, or closes it.
void FecharSessao(TPoolSessoes* pool, const TChaveSessao& chave, std::unique_ptr<TSessao> sessao);

}  // namespace tarvik::db
