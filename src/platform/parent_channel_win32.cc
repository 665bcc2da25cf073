#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/parent_channel.h"

namespace tarvik::platform {

// ChildProcess hands the channel over as standard input and output. They are taken
// here, and the C runtime's stdin and stdout moved to the null device and standard
// error, so that nothing printed reaches the channel. The job object the parent put
// this process in ends it with the parent.
ParentChannel::ParentChannel()
    : read_(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE))),
      write_(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))) {
  HANDLE process = GetCurrentProcess();
  HANDLE in = nullptr, out = nullptr;
  DuplicateHandle(process, reinterpret_cast<HANDLE>(read_), process, &in, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  DuplicateHandle(process, reinterpret_cast<HANDLE>(write_), process, &out, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  read_ = reinterpret_cast<std::intptr_t>(in);
  write_ = reinterpret_cast<std::intptr_t>(out);
  std::fflush(stdout);
  int null = _open("NUL", _O_RDONLY);
  if (null >= 0) {
    _dup2(null, 0);
    _close(null);
  }
  _dup2(2, 1);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
}

ParentChannel::~ParentChannel() {
  CloseHandle(reinterpret_cast<HANDLE>(read_));
  CloseHandle(reinterpret_cast<HANDLE>(write_));
}

bool ParentChannel::Read(char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(read_), data, static_cast<DWORD>(size), &n, nullptr) ||
        n == 0)
      return false;
    data += n;
    size -= n;
  }
  return true;
}

bool ParentChannel::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(write_), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &n, nullptr))
      return false;
    bytes.remove_prefix(n);
  }
  return true;
}

}  // namespace tarvik::platform
