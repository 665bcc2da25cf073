#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace tarvik::platform {
namespace {

// flock, not fcntl: its lock belongs to the open file, so two holders in one process
// exclude each other as two processes do, and closing another descriptor of the same
// file does not let it go.
// The locked file's descriptor, or -1.
int lock(const std::filesystem::path& path, bool wait, std::error_code& error) {
  error.clear();
  // Read access is enough to lock: a file another user created still serves.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::error_code(errno, std::system_category());
    return -1;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (wait || errno != EWOULDBLOCK) error = std::error_code(errno, std::system_category());
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<FileLock> FileLock::Acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
  const int fd = lock(path, true, error);
  return fd < 0 ? nullptr : std::unique_ptr<FileLock>(new FileLock(fd));
}

std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& path,
                                               std::error_code& error) {
  const int fd = lock(path, false, error);
  return fd < 0 ? nullptr : std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }

}  // namespace tarvik::platform
