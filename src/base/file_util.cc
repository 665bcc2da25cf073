#include "base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/exceptions.h"

namespace tarvik::base {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw EFileError(std::string(what) + " \"" + path.string() + "\": " + std::strerror(error));
}

// Closes the descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("Não foi possível abrir o arquivo", path, errno);
  // Read straight into a string of the file's size; a file that grows meanwhile is
  // read to its end all the same.
  struct stat info {};
  size_t size = ::fstat(fd.get(), &info) == 0 && info.st_size > 0
                    ? static_cast<size_t>(info.st_size)
                    : 0;
  std::string bytes(size + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Erro ao ler o arquivo", path, errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  std::random_device random;
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(random());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) fail("Não foi possível criar o arquivo", path, errno);
  auto remove_temp = [&](const char* what, int error) {
    ::close(fd.release());
    ::unlink(temp.c_str());
    fail(what, path, error);
  };
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      remove_temp("Erro ao gravar o arquivo", errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd.get()) != 0) remove_temp("Erro ao gravar o arquivo", errno);
  if (::close(fd.release()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail("Erro ao gravar o arquivo", path, error);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail("Não foi possível gravar o arquivo", path, error);
  }
  // The rename itself lives in the folder: flush it too, or a power cut can undo it.
  std::filesystem::path folder = path.parent_path();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) fail("Erro ao gravar a pasta do arquivo", path, errno);
}

}  // namespace tarvik::base
