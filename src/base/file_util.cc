#include "base/file_util.h"

#include <cstring>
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

// Reads the whole file through `grow(size, used)`, which makes the buffer hold `size`
// bytes, keeping its first `used`, and returns it; a file that grows meanwhile is read to its end
// all the same.
template <typename Grow>
size_t ReadThrough(const std::filesystem::path& path, Grow grow) {
  std::error_code error;
  std::unique_ptr<platform::File> file = platform::File::OpenForReading(path, error);
  if (!file) fail("Não foi possível abrir o arquivo", path, error);
  size_t capacity = file->Size() + 1;
  char* data = grow(capacity, 0);
  size_t used = 0;
  for (;;) {
    if (used == capacity) data = grow(capacity *= 2, used);
    size_t n = file->Read(data + used, capacity - used, error);
    if (error) fail("Erro ao ler o arquivo", path, error);
    if (n == 0) break;
    used += n;
  }
  return used;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::string bytes;
  bytes.resize(ReadThrough(path, [&](size_t size, size_t) {
    bytes.resize(size);
    return bytes.data();
  }));
  return bytes;
}

TFileBytes ReadFileBytes(const std::filesystem::path& path) {
  TFileBytes bytes;
  bytes.Size = ReadThrough(path, [&](size_t size, size_t used) {
    // Without value-initialisation: the bytes are written before they are read.
    std::unique_ptr<char[]> larger(new char[size]);
    if (used) std::memcpy(larger.get(), bytes.Data.get(), used);
    bytes.Data = std::move(larger);
    return bytes.Data.get();
  });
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
