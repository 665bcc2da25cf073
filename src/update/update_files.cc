/*
 * Names a self-update's files after the running executable's path.
 */
#include "update/update_files.h"

namespace tarvik::update {

UpdateFiles FilesOfExecutable(const std::filesystem::path& executable) {
  std::filesystem::path previous = executable;
  // stem() drops only the last extension, so "tarvik.v1.bin" keeps "tarvik.v12.bin".
  previous.replace_filename(executable.stem().string() + "2" + executable.extension().string());
  return {executable, previous, executable.filename().string()};
}

}  // namespace tarvik::update
