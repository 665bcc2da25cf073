// A child process for black-box tests: arguments, working folder, pipes to its
// standard input and from its standard output and error (merged).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testutil {

// Where a child's standard error goes: with its output, or nowhere.
enum class StandardError { kMerged, kDiscarded };

class ChildProcess {
 public:
  // `environment`: "NAME=value" entries added to (or replacing in) this process's.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& working_folder,
               StandardError standard_error = StandardError::kMerged,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();  // kills the process if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void WriteInput(const std::string& text);
  void CloseInput();
  // Output read so far plus whatever arrives within `wait`.
  std::string ReadOutput(std::chrono::milliseconds wait);
  // Exit status once the process ends within `timeout`; nullopt if it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  pid_t Pid() const { return pid_; }
  void Signal(int signal);
  void Kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string captured_;
  std::optional<int> status_;
};

struct CommandResult {
  int status;
  std::string output;  // standard output, and error unless discarded
};

// Runs a program to its end (killed after `timeout`), `input` its standard input,
// `environment` as for ChildProcess.
CommandResult RunCommand(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60),
                         StandardError standard_error = StandardError::kMerged,
                         const std::string& input = "",
                         const std::vector<std::string>& environment = {});

}  // namespace tarvik::testutil
