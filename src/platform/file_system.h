// Files read and written straight through the system, for what must survive a power
// cut: a write is on disk once flushed, and so is a name once its folder is flushed.
// Every failure gives the system's reason in `error`; files are not inherited by the
// programs this process starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace tarvik::platform {

class File {
 public:
  // Opens an existing file for reading; null on failure.
  static std::unique_ptr<File> OpenForReading(const std::filesystem::path& path,
                                              std::error_code& error);
  // Creates a file for writing with exactly `permissions` (the creation mask does not
  // narrow them); null on failure, std::errc::file_exists when the name is taken.
  static std::unique_ptr<File> CreateNew(const std::filesystem::path& path,
                                         std::filesystem::perms permissions,
                                         std::error_code& error);

  ~File();  // closes the file, without flushing it
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The file's size now, or 0 when the system cannot tell.
  std::size_t Size() const;
  // Up to `size` bytes; 0 at the end of the file, or on failure.
  std::size_t Read(char* data, std::size_t size, std::error_code& error);
  // All of `bytes`, unless it fails.
  void Write(std::string_view bytes, std::error_code& error);
  // Flushes the file to disk and closes it, even when the flush fails; the error is the
  // closing's when both fail. The file is closed afterwards either way.
  void FlushAndClose(std::error_code& error);

 private:
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // -1 once closed
};

// What tells one version of a file from another without reading it. The modification
// time is only as fine as the file system keeps it (two seconds on some).
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;  // the file's number on its device (its file index on Windows)
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // nanoseconds since 1970-01-01 UTC
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, links followed; zeros and the system's reason in
// `error` when it cannot be had.
FileIdentity IdentifyFile(const std::filesystem::path& path, std::error_code& error);

// Gives the file `from` the name `to` in one step, replacing a file that has it.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error);

// Flushes the names in `folder` (created, renamed or removed) to disk; an empty path is
// the current folder.
void FlushFolder(const std::filesystem::path& folder, std::error_code& error);

}  // namespace tarvik::platform
