// Whole-file reads and writes. Failures raise EFileError naming the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik::base {

// The path a UTF-8 text names. The plain std::string constructor reads the bytes in
// the C library's locale on Windows (one character each), which garbles accents.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadWholeFile(const std::filesystem::path& path);

// A file's bytes in a buffer that is not cleared before the read: for large files read
// whole and only looked at.
struct TFileBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};
TFileBytes ReadFileBytes(const std::filesystem::path& path);

// Writes `bytes` to a temporary name in the same folder, flushes it to disk and
// renames it over `path`, so a reader sees the old file or the new one, never a part;
// then flushes the folder, so the new name survives a power cut. The folder must exist.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// WriteFileAtomic without the flushes, for files that are only shown: a reader still
// sees a whole file, but a power cut may take the new one back.
void WriteFileForDisplay(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarvik::base
