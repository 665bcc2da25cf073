#include "base/file_util.h"

#include <system_error>

#include "base/exceptions.h"
#include "base/temp_file.h"
#include "platform/file_system.h"

namespace tarvik::base {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path,
                       const std::error_code& error) {
  throw EFileError(std::string(what) + " \"" + path.string() + "\": " + error.message());
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  std::unique_ptr<platform::File> file = platform::File::OpenForReading(path, error);
  if (!file) fail("Não foi possível abrir o arquivo", path, error);
  // Read straight into a string of the file's size; a file that grows meanwhile is
  // read to its end all the same.
  std::string bytes(file->Size() + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t n = file->Read(bytes.data() + used, bytes.size() - used, error);
    if (error) fail("Erro ao ler o arquivo", path, error);
    if (n == 0) break;
    used += n;
  }
  bytes.resize(used);
  return bytes;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  TempFile temp(path);
  temp.Write(bytes);
  temp.MoveToTarget();
}

void WriteFileForDisplay(const std::filesystem::path& path, std::string_view bytes) {
  TempFile temp(path);
  temp.Write(bytes);
  temp.MoveToTarget(false);
}

}  // namespace tarvik::base
