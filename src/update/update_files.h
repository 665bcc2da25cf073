// The files of a self-update, all named after the running executable.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::update {

struct UpdateFiles {
  std::filesystem::path Executable;  // the running executable
  std::filesystem::path Previous;    // the previous executable, kept after an update
  std::string RemoteName;            // the executable's name on the update server
};

// "/opt/x/tarvik" keeps "/opt/x/tarvik2" and fetches "tarvik"; "C/Tarvik.exe" keeps
// "C/Tarvik2.exe" and fetches "Tarvik.exe".
UpdateFiles FilesOfExecutable(const std::filesystem::path& executable);

}  // namespace tarvik::update
