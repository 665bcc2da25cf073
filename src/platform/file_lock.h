// An exclusive lock on a file, shared between processes: while one holder has it, any
// other holder waits, in another process or in this one. The system lets it go when
// its holder does, the holder's process ending included, so a crash leaves no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tarvik::platform {

class FileLock {
 public:
  // Opens `path` (created empty when missing) and waits until the lock is this
  // holder's. Null and the system's reason in `error` when it cannot.
  static std::unique_ptr<FileLock> Acquire(const std::filesystem::path& path,
                                           std::error_code& error);
  // As Acquire, without waiting: null with `error` clear when another holder has it.
  static std::unique_ptr<FileLock> TryAcquire(const std::filesystem::path& path,
                                              std::error_code& error);

  ~FileLock();  // lets the lock go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the open file as the system numbers it
};

}  // namespace tarvik::platform
