#include <windows.h>

#include "platform/file_lock.h"

namespace tarvik::platform {
namespace {

// LockFileEx on the file's first byte: the lock belongs to the open handle, so two
// holders in one process exclude each other as two processes do, and the system lets
// it go when the handle closes or its process ends.
// The locked file's handle, or -1 (INVALID_HANDLE_VALUE).
std::intptr_t lock(const std::filesystem::path& path, bool wait, std::error_code& error) {
  error.clear();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return -1;
  }
  OVERLAPPED at{};
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(h, flags, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    if (wait || code != ERROR_LOCK_VIOLATION)
      error = std::error_code(static_cast<int>(code), std::system_category());
    CloseHandle(h);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(h);
}

}  // namespace

std::unique_ptr<FileLock> FileLock::Acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
  const std::intptr_t h = lock(path, true, error);
  return h == -1 ? nullptr : std::unique_ptr<FileLock>(new FileLock(h));
}

std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& path,
                                               std::error_code& error) {
  const std::intptr_t h = lock(path, false, error);
  return h == -1 ? nullptr : std::unique_ptr<FileLock>(new FileLock(h));
}

FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace tarvik::platform
