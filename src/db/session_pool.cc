/*
 * Keeps idle database sessions per connection key for reuse. Obter takes the most recently
 * returned idle session under the mutex, checks it with Responde outside the lock, and opens a new
 * one once none is left. FecharSessao rolls back before Devolver, so pooled sessions carry no open
 * transaction.
 */
#include "db/session_pool.h"

#include <soci/soci.h>

#include "db/database_error.h"
#include "db/session.h"

namespace tarvik::db {
namespace {

std::unique_ptr<TSessao> abrir(const TChaveSessao& chave) {
  return std::make_unique<TSessao>(
      OpenSession(chave.DatabaseName, chave.User, chave.Password, chave.Charset));
}

}  // namespace

TPoolSessoes::TPoolSessoes(size_t max_ociosas_por_chave) : max_ociosas_(max_ociosas_por_chave) {}

TPoolSessoes::~TPoolSessoes() = default;

std::unique_ptr<TSessao> TPoolSessoes::Obter(const TChaveSessao& chave) {
  for (;;) {
    std::unique_ptr<TSessao> sessao;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = ociosas_.find(chave);
      if (found == ociosas_.end() || found->second.empty()) break;
      sessao = std::move(found->second.back());
      found->second.pop_back();
    }
    // A session that does not answer is destroyed at the end of this iteration, and the loop tries
    // the next idle one.
    if (sessao->Responde()) return sessao;
  }
  return abrir(chave);
}

void TPoolSessoes::Devolver(const TChaveSessao& chave, std::unique_ptr<TSessao> sessao) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& ociosas = ociosas_[chave];
  // Beyond the limit the session is not kept and is destroyed on return.
  if (ociosas.size() < max_ociosas_) ociosas.push_back(std::move(sessao));
}

std::unique_ptr<TSessao> AbrirSessao(TPoolSessoes* pool, const TChaveSessao& chave) {
  return pool ? pool->Obter(chave) : abrir(chave);
}

void FecharSessao(TPoolSessoes* pool, const TChaveSessao& chave, std::unique_ptr<TSessao> sessao) {
  try {
    sessao->Soci().rollback();
  } catch (const soci::soci_error& error) {
    // On a rollback failure the session is never returned to the pool and is destroyed.
    throw ErroDoBanco(error);
  }
  if (pool) pool->Devolver(chave, std::move(sessao));
}

}  // namespace tarvik::db
