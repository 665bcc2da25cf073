#include "db/session_pool.h"

#include <soci/soci.h>

#include "base/code_page.h"
#include "db/database_error.h"
#include "db/session.h"

namespace tarvik::db {
namespace {

// A session whose server no longer answers is no session to hand out.
bool responde(soci::session& sessao) {
  try {
    int um = 0;
    sessao << "SELECT 1 FROM RDB$DATABASE", soci::into(um);
    sessao.rollback();
    return um == 1;
  } catch (...) {
    return false;
  }
}

}  // namespace

TPoolSessoes::TPoolSessoes(size_t max_ociosas_por_chave) : max_ociosas_(max_ociosas_por_chave) {}

TPoolSessoes::~TPoolSessoes() = default;

std::unique_ptr<soci::session> TPoolSessoes::Obter(const TChaveSessao& chave) {
  for (;;) {
    std::unique_ptr<soci::session> sessao;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = ociosas_.find(chave);
      if (found == ociosas_.end() || found->second.empty()) break;
      sessao = std::move(found->second.back());
      found->second.pop_back();
    }
    if (responde(*sessao)) return sessao;
  }
  return OpenSession(chave.DatabaseName, chave.User, chave.Password, chave.Charset);
}

void TPoolSessoes::Devolver(const TChaveSessao& chave, std::unique_ptr<soci::session> sessao) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& ociosas = ociosas_[chave];
  if (ociosas.size() < max_ociosas_) ociosas.push_back(std::move(sessao));
}

std::unique_ptr<soci::session> AbrirSessao(TPoolSessoes* pool, const TChaveSessao& chave) {
  if (pool) return pool->Obter(chave);
  return OpenSession(chave.DatabaseName, chave.User, chave.Password, chave.Charset);
}

void FecharSessao(TPoolSessoes* pool, const TChaveSessao& chave,
                  std::unique_ptr<soci::session> sessao) {
  try {
    sessao->rollback();
  } catch (const soci::soci_error& error) {
    throw EDatabaseError(base::DecodeUtf8OrAnsi(error.get_error_message()));
  }
  if (pool) pool->Devolver(chave, std::move(sessao));
}

}  // namespace tarvik::db
