/*
 * Implements TTravaSAT's Lockable members: the in-process mutex is taken first, then the
 * installation's lock file through platform::FileLock, and unlock lets go of both.
 */
#include "model/trava_sat.h"

#include <stdexcept>
#include <system_error>

#include "platform/file_lock.h"

namespace tarvik::model {

TTravaSAT::TTravaSAT(const std::filesystem::path& pasta) : arquivo_(pasta / kArquivo) {}

TTravaSAT::TTravaSAT() = default;

TTravaSAT::~TTravaSAT() = default;

bool TTravaSAT::travar_arquivo(bool esperar) {
  // An empty path means there is no file to lock, so this counts as success.
  if (arquivo_.empty()) return true;
  std::error_code erro;
  arquivo_travado_ = esperar ? platform::FileLock::Acquire(arquivo_, erro)
                             : platform::FileLock::TryAcquire(arquivo_, erro);
  if (erro)
    throw std::runtime_error("Não foi possível travar o SAT (" + arquivo_.string() +
                             "): " + erro.message());
  return arquivo_travado_ != nullptr;
}

void TTravaSAT::lock() {
  // If travar_arquivo throws, this guard's destructor unlocks the mutex, so lock() fails holding
  // nothing; release() keeps the mutex held after a success until unlock().
  std::unique_lock<std::mutex> mutex(mutex_);
  travar_arquivo(true);
  mutex.release();
}

bool TTravaSAT::try_lock() {
  std::unique_lock<std::mutex> mutex(mutex_, std::try_to_lock);
  if (!mutex.owns_lock() || !travar_arquivo(false)) return false;
  mutex.release();
  return true;
}

void TTravaSAT::unlock() {
  arquivo_travado_.reset();
  mutex_.unlock();
}

}  // namespace tarvik::model
