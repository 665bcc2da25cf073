// TTravaSAT: the lock of the SAT device. The device is one, and the service and the
// support tool never talk to it at the same time: the lock is the process's mutex
// (one issue at a time within the service) and the lock file of the installation's
// folder (the service and the tool, or two tools, across processes), taken in that
// order and let go together. It is a Lockable: std::lock_guard, std::unique_lock and
// std::scoped_lock hold it.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

namespace tarvik::platform {
class FileLock;
}

namespace tarvik::model {

class TTravaSAT {
 public:
  // The lock file's name in the installation's folder.
  static constexpr const char* kArquivo = "TarvikSAT.lock";

  // The lock of the installation whose folder (where DudezeRuduz.ini is) is `pasta`.
  explicit TTravaSAT(const std::filesystem::path& pasta);
  // The mutex alone: a device this process has to itself (a test without an installation).
  TTravaSAT();
  ~TTravaSAT();
  TTravaSAT(const TTravaSAT&) = delete;
  TTravaSAT& operator=(const TTravaSAT&) = delete;

  // Waits for the device. Raises std::runtime_error, holding nothing, when the lock
  // file cannot be opened.
  void lock();
  // Takes the device when it is free; false at once when another holder has it.
  bool try_lock();
  void unlock();

  const std::filesystem::path& Arquivo() const { return arquivo_; }  // empty: the mutex alone

 private:
  // Takes the file's lock (the mutex held); false when `esperar` is false and another
  // holder has it.
  bool travar_arquivo(bool esperar);

  std::mutex mutex_;
  std::filesystem::path arquivo_;
  std::unique_ptr<platform::FileLock> arquivo_travado_;  // while held; under mutex_
};

}  // namespace tarvik::model
