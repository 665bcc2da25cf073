/*
 * POSIX side of File and the file helpers, on descriptors opened with O_CLOEXEC so started
 * programs do not inherit them. A File holds its descriptor until FlushAndClose or the destructor;
 * FlushAndClose sets it to -1, after which the destructor does nothing. A replacement that
 * survives a power cut goes CreateNew, Write, FlushAndClose, ReplaceFile, then FlushFolder. Each
 * call clears `error` first and fills it from errno on failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"

namespace tarvik::platform {
namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

std::unique_ptr<File> File::OpenForReading(const std::filesystem::path& path,
                                           std::error_code& error) {
  error.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = last_error();
    return nullptr;
  }
  return std::unique_ptr<File>(new File(fd));
}

std::unique_ptr<File> File::CreateNew(const std::filesystem::path& path,
                                      std::filesystem::perms permissions, std::error_code& error) {
  error.clear();
  // O_EXCL makes a taken name fail with EEXIST, equal to std::errc::file_exists. The creation mask
  // narrows open's mode, so fchmod afterwards sets exactly `permissions`: 0666 stays 0666 under a
  // 022 mask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  static_cast<mode_t>(permissions));
  if (fd < 0) {
    error = last_error();
    return nullptr;
  }
  ::fchmod(fd, static_cast<mode_t>(permissions));
  return std::unique_ptr<File>(new File(fd));
}

File::~File() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::size_t File::Size() const {
  struct stat info {};
  // A failed fstat and a size of zero or less both give 0.
  return ::fstat(static_cast<int>(handle_), &info) == 0 && info.st_size > 0
             ? static_cast<std::size_t>(info.st_size)
             : 0;
}

std::size_t File::Read(char* data, std::size_t size, std::error_code& error) {
  error.clear();
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A read cut short by a signal is retried.
    if (errno == EINTR) continue;
    error = last_error();
    return 0;
  }
}

void File::Write(std::string_view bytes, std::error_code& error) {
  error.clear();
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the rest goes on the next turn.
    ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void File::FlushAndClose(std::error_code& error) {
  error.clear();
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  // Marked closed before either call, so the file counts as closed even when fsync fails, and a
  // second call returns at once.
  handle_ = -1;
  if (::fsync(fd) != 0) error = last_error();
  // A close error replaces an fsync error.
  if (::close(fd) != 0) error = last_error();
}

FileIdentity IdentifyFile(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = last_error();
    return {};
  }
  FileIdentity identity;
  identity.Device = static_cast<std::uint64_t>(info.st_dev);
  identity.Inode = static_cast<std::uint64_t>(info.st_ino);
  identity.Size = static_cast<std::uint64_t>(info.st_size);
  // Seconds and nanoseconds combine: 2 s and 5 ns give 2000000005.
  identity.ModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
  error.clear();
  if (std::rename(from.c_str(), to.c_str()) != 0) error = last_error();
}

void FlushFolder(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  // O_DIRECTORY makes a path that is not a folder fail; fsync on the folder's descriptor writes
  // its entries.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = last_error();
    return;
  }
  if (::fsync(fd) != 0) error = last_error();
  ::close(fd);
}

}  // namespace tarvik::platform
