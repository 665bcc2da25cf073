#include "base/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/exceptions.h"
#include "base/text.h"

namespace tarvik::base {
namespace {

constexpr char kTempSuffix[] = ".tmp";

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw EFileError(std::string(what) + " \"" + path.string() + "\": " + std::strerror(error));
}

}  // namespace

TempFile::TempFile(const std::filesystem::path& target, std::filesystem::perms permissions)
    : target_(target) {
  std::random_device random;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    path_ = target;
    path_ += kTempSuffix + std::to_string(random());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 static_cast<mode_t>(permissions));
    if (fd_ < 0 && (errno != EEXIST || attempt == 10))
      fail("Não foi possível criar o arquivo", target_, errno);
  }
  // The creation mask must not narrow the permissions asked for.
  ::fchmod(fd_, static_cast<mode_t>(permissions));
}

void TempFile::RemoveLeftovers(const std::filesystem::path& target) {
  std::string prefix = target.filename().string() + kTempSuffix;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        IsAllDigits(std::string_view(name).substr(prefix.size())))
      std::filesystem::remove(entry.path(), error);
  }
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!moved_) ::unlink(path_.c_str());
}

void TempFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Erro ao gravar o arquivo", target_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void TempFile::Close() {
  if (fd_ < 0) return;
  int synced = ::fsync(fd_);
  int error = errno;
  int closed = ::close(fd_);
  if (closed != 0) error = errno;
  fd_ = -1;
  if (synced != 0 || closed != 0) fail("Erro ao gravar o arquivo", target_, error);
}

void TempFile::MoveToTarget() {
  Close();
  if (std::rename(path_.c_str(), target_.c_str()) != 0)
    fail("Não foi possível gravar o arquivo", target_, errno);
  moved_ = true;
  // The rename itself lives in the folder: flush it too, or a power cut can undo it.
  const std::filesystem::path folder = target_.parent_path();
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool flushed = dir >= 0 && ::fsync(dir) == 0;
  int error = errno;
  if (dir >= 0) ::close(dir);
  if (!flushed) fail("Erro ao gravar a pasta do arquivo", target_, error);
}

}  // namespace tarvik::base
