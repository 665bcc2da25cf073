// A child process started with a private two-way channel, for a helper program
// that the parent supervises. The child finds its end through ParentChannel.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik::platform {

class ChildProcess {
 public:
  enum class Status { kOk, kTimedOut, kClosed };
  using Deadline = std::chrono::steady_clock::time_point;

  // Starts `program` in a process group of its own, with standard input from
  // the null device and standard output sent to standard error. Gives null and
  // the system's reason in `error` when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::filesystem::path& program,
                                             std::string* error);

  ~ChildProcess();  // kills the child when it still runs, and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all of `bytes`; kClosed when the child's end is gone.
  Status Write(std::string_view bytes, Deadline deadline);
  // Reads exactly `size` bytes; kClosed when the child's end closes first.
  Status Read(char* data, size_t size, Deadline deadline);

  // Closes the channel and waits until `deadline` for the child to end; kills it then.
  void Finish(Deadline deadline);
  // Ends the child at once and reaps it.
  void Kill();

 private:
  // The system's handles of the child and of its channel.
  struct Handles;
  explicit ChildProcess(std::unique_ptr<Handles> handles);
  bool Reap(bool wait);
  void CloseChannel();

  std::unique_ptr<Handles> handles_;
};

}  // namespace tarvik::platform
