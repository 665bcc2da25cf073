#include "file_stamp.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>

namespace satemu {

int64_t FileStamp(const std::string& path) {
#if defined(_WIN32)  // no st_mtim there, and the C library's stat keeps whole seconds
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(std::filesystem::path(path).c_str(), GetFileExInfoStandard, &data))
    return -1;
  // 100 ns steps of the file clock.
  return static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime);
#else
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

}  // namespace satemu
