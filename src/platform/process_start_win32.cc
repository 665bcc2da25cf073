#include <windows.h>

#include <cstdlib>

#include "platform/process_start.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {

std::string StartDetached(const std::filesystem::path& program,
                          const std::filesystem::path& working_folder) {
  // No handle is inherited (sockets included); a process group of its own so that
  // Ctrl+C to this console does not reach it; out of any job this process is in.
  std::wstring path = program.wstring();
  std::wstring command_line = L"\"" + path + L"\"";
  std::wstring folder = working_folder.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &started) &&
      !CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, folder.empty() ? nullptr : folder.c_str(),
                      &startup, &started))
    return SystemMessage(GetLastError());
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return "";
}

void EndOwnProcess(int exit_code) { std::_Exit(exit_code); }

}  // namespace tarvik::platform
