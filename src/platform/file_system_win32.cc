/*
 * Implements the file layer on Win32. File keeps a CreateFileW handle as an integer; it is opened
 * either for reading or as a brand-new file for writing. Writes loop until every byte is taken,
 * and FlushAndClose flushes before it closes. IdentifyFile fills a FileIdentity from the volume
 * serial, the file index, the size and the last write time. ReplaceFile moves one name over
 * another with write-through, and FlushFolder flushes a folder's handle. Failures go to the
 * caller's error_code, and both Windows "exists" codes become file_exists.
 */
#include <windows.h>
// windows.h makes ReplaceFile a macro for its own ReplaceFileW.
#undef ReplaceFile

#include "platform/file_system.h"

namespace tarvik::platform {
namespace {

// Must run straight after the failing call, before anything else can change GetLastError. Both
// "exists" codes map to the portable file_exists, so a CreateNew on a taken name compares equal to
// std::errc::file_exists. Every other code keeps its system_category value.
std::error_code last_error() {
  DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return std::error_code(static_cast<int>(code), std::system_category());
}

// File stores the handle as std::intptr_t; this casts it back to a HANDLE for the API calls.
HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::unique_ptr<File> File::OpenForReading(const std::filesystem::path& path,
                                           std::error_code& error) {
  error.clear();
  // The share modes let other handles read, write, rename or delete the file while it is open
  // here. OPEN_EXISTING makes a missing file fail instead of creating it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return nullptr;
  }
  return std::unique_ptr<File>(new File(reinterpret_cast<std::intptr_t>(h)));
}

// Windows files carry no POSIX permissions: only "read-only" follows from them.
std::unique_ptr<File> File::CreateNew(const std::filesystem::path& path,
                                      std::filesystem::perms permissions, std::error_code& error) {
  error.clear();
  // Only owner_write is looked at. With 0444 it is absent, so the file is created read-only; 0644
  // gives a normal file.
  DWORD attributes =
      (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none
          ? FILE_ATTRIBUTE_READONLY
          : FILE_ATTRIBUTE_NORMAL;
  // CREATE_NEW fails when the name exists, and last_error reports that as file_exists. With no
  // FILE_SHARE_WRITE, no other handle can open the file for writing while this one is open.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return nullptr;
  }
  return std::unique_ptr<File>(new File(reinterpret_cast<std::intptr_t>(h)));
}

// handle_ is -1 after FlushAndClose, so the handle is closed only once.
File::~File() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

std::size_t File::Size() const {
  LARGE_INTEGER size{};
  // An empty file and a failed size query both give 0, and the caller cannot tell them apart.
  return GetFileSizeEx(handle_of(handle_), &size) && size.QuadPart > 0
             ? static_cast<std::size_t>(size.QuadPart)
             : 0;
}

std::size_t File::Read(char* data, std::size_t size, std::error_code& error) {
  error.clear();
  DWORD n = 0;
  // ReadFile takes a DWORD count, so one call reads at most 1 GiB (1u << 30). A larger request
  // returns fewer bytes. A result of 0 with no error is end of file.
  if (!ReadFile(handle_of(handle_), data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)),
                &n, nullptr)) {
    error = last_error();
    return 0;
  }
  return n;
}

void File::Write(std::string_view bytes, std::error_code& error) {
  error.clear();
  while (!bytes.empty()) {
    DWORD n = 0;
    // Each call writes at most 1 GiB. The written prefix is dropped and the loop repeats, so a 3
    // GiB view needs at least three calls.
    if (!WriteFile(handle_of(handle_), bytes.data(),
                   static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)), &n,
                   nullptr)) {
      error = last_error();
      return;
    }
    bytes.remove_prefix(n);
  }
}

void File::FlushAndClose(std::error_code& error) {
  error.clear();
  if (handle_ == -1) return;
  HANDLE h = handle_of(handle_);
  // handle_ is cleared before the calls, so the destructor never closes the handle again, even
  // when the flush or the close fails.
  handle_ = -1;
  if (!FlushFileBuffers(h)) error = last_error();
  // A close failure overwrites an earlier flush error; either way the handle is gone.
  if (!CloseHandle(h)) error = last_error();
}

FileIdentity IdentifyFile(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  // Reading attributes needs no access to the contents; links are followed.
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The error is captured before CloseHandle, which could change GetLastError.
  const bool read = GetFileInformationByHandle(h, &info);
  if (!read) error = last_error();
  CloseHandle(h);
  if (!read) return {};
  auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  // FILETIME counts 100 ns steps from 1601-01-01.
  constexpr std::int64_t kFrom1601To1970 = 11644473600LL * 10000000;
  FileIdentity identity;
  // The volume serial number and the 64-bit file index stand in for a POSIX device and inode.
  identity.Device = info.dwVolumeSerialNumber;
  identity.Inode = join(info.nFileIndexHigh, info.nFileIndexLow);
  identity.Size = join(info.nFileSizeHigh, info.nFileSizeLow);
  // FILETIME counts 100 ns ticks, so the offset is subtracted first and the result is multiplied
  // by 100. A FILETIME equal to kFrom1601To1970 gives 0; one tick more gives 100.
  identity.ModifiedNs = (static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                        info.ftLastWriteTime.dwLowDateTime)) -
                         kFrom1601To1970) *
                        100;
  return identity;
}

void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
  error.clear();
  // MOVEFILE_REPLACE_EXISTING lets `to` be overwritten. MOVEFILE_WRITE_THROUGH makes the call
  // return only once the move has been flushed to disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = last_error();
}

// NTFS journals its names: a folder is flushed by opening it for writing, which needs
// backup semantics, and flushing that handle.
void FlushFolder(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  // An empty path stands for the current folder, because CreateFileW cannot open an empty name.
  std::filesystem::path name = folder.empty() ? std::filesystem::path(L".") : folder;
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return;
  }
  // Flushing a folder is refused by some file systems (FAT); the names are written
  // with MOVEFILE_WRITE_THROUGH there.
  FlushFileBuffers(h);
  // The flush result is ignored, so only a failure to open the folder reaches `error`.
  CloseHandle(h);
}

}  // namespace tarvik::platform
