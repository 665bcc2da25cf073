/*
 * Implements TempFile. The constructor creates a file named as the target plus ".tmp" and a random
 * number, and Write and Close go through the platform file. MoveToTarget renames the file over the
 * target and records that it did, so the destructor removes the temporary only when no move
 * happened. RemoveLeftovers deletes names of the same pattern, and every failure raises EFileError
 * naming the target.
 */
#include "base/temp_file.h"

#include <random>
#include <string>
#include <system_error>

#include "base/exceptions.h"
#include "base/text.h"
#include "platform/file_system.h"

namespace tarvik::base {
namespace {

constexpr char kTempSuffix[] = ".tmp";

[[noreturn]] void fail(const char* what, const std::filesystem::path& path,
                       const std::error_code& error) {
  throw EFileError(std::string(what) + " \"" + path.string() + "\": " + error.message());
}

}  // namespace

TempFile::TempFile(const std::filesystem::path& target, std::filesystem::perms permissions)
    : target_(target) {
  std::random_device random;
  // The loop retries only while the random name already exists. Any other error, or a collision on
  // the eleventh attempt, raises at once.
  for (int attempt = 0; !file_; ++attempt) {
    path_ = target;
    path_ += kTempSuffix + std::to_string(random());
    std::error_code error;
    file_ = platform::File::CreateNew(path_, permissions, error);
    if (!file_ && (error != std::errc::file_exists || attempt == 10))
      fail("Não foi possível criar o arquivo", target_, error);
  }
}

void TempFile::RemoveLeftovers(const std::filesystem::path& target) {
  std::string prefix = target.filename().string() + kTempSuffix;
  std::error_code error;
  // Errors are reported through the error code instead of thrown, so an unreadable folder removes
  // nothing.
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    std::string name = entry.path().filename().string();
    // The prefix must be followed by digits alone: "tarvik.tmp12345" matches, while "tarvik.tmp"
    // and "tarvik.tmpx1" do not.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        IsAllDigits(std::string_view(name).substr(prefix.size())))
      std::filesystem::remove(entry.path(), error);
  }
}

TempFile::~TempFile() {
  // The handle is released first, so remove acts on a file no longer held open.
  file_.reset();
  std::error_code ignored;
  if (!moved_) std::filesystem::remove(path_, ignored);
}

void TempFile::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  // The error starts as bad_file_descriptor, so a Write after Close raises instead of dropping the
  // bytes.
  std::error_code error = std::make_error_code(std::errc::bad_file_descriptor);  // after Close
  if (file_) file_->Write(bytes, error);
  if (error) fail("Erro ao gravar o arquivo", target_, error);
}

void TempFile::Close() {
  if (!file_) return;
  std::error_code error;
  file_->FlushAndClose(error);
  file_.reset();
  if (error) fail("Erro ao gravar o arquivo", target_, error);
}

void TempFile::MoveToTarget(bool duravel) {
  if (duravel) Close();
  // When Close was skipped, reset closes the file without flushing it before the rename.
  file_.reset();
  std::error_code error;
  platform::ReplaceFile(path_, target_, error);
  if (error) fail("Não foi possível gravar o arquivo", target_, error);
  // moved_ is set only after a successful rename, so a failed rename still lets the destructor
  // remove the temporary.
  moved_ = true;
  if (!duravel) return;
  // The rename itself lives in the folder: flush it too, or a power cut can undo it.
  platform::FlushFolder(target_.parent_path(), error);
  if (error) fail("Erro ao gravar a pasta do arquivo", target_, error);
}

}  // namespace tarvik::base
