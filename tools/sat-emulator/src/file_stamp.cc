#include "file_stamp.h"

#include <sys/stat.h>

#include <filesystem>

namespace satemu {

int64_t FileStamp(const std::string& path) {
#if defined(_WIN32)  // no st_mtim there; the file clock counts 100 ns
  std::error_code error;
  auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
  return error ? -1 : static_cast<int64_t>(written.time_since_epoch().count());
#else
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

}  // namespace satemu
