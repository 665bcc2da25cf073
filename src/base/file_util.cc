#include "base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/exceptions.h"
#include "base/temp_file.h"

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
  TempFile temp(path);
  temp.Write(bytes);
  temp.MoveToTarget();
}

}  // namespace tarvik::base
