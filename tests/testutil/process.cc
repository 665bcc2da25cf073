/*
 * Runs a program as a child with pipes for its input and output, and RunCommand wraps it to run to
 * its end with a time-out. The constructor prepares argv and envp, then forks and execs; the
 * parent keeps the write end of the input pipe and a non-blocking read end of the output pipe.
 * ReadOutput accumulates into captured_. Wait caches the exit status in status_, which Running,
 * Signal and Kill consult, so a reaped child is not signalled again.
 */
#include "testutil/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace tarvik::testutil {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& working_folder,
                           StandardError standard_error,
                           const std::vector<std::string>& environment) {
  // Built before the fork: the child only calls what is safe after it.
  std::vector<std::string> variables = environment;
  // Each inherited variable is kept unless an added entry has the same name followed by "=", so
  // {"PATH=/x"} replaces PATH; the added entries come first.
  for (char** entry = environ; *entry; ++entry) {
    std::string_view name(*entry, std::string_view(*entry).find('='));
    bool replaced = false;
    for (const std::string& added : environment)
      replaced = replaced || added.compare(0, name.size() + 1, std::string(name) + "=") == 0;
    if (!replaced) variables.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2];
  // O_CLOEXEC keeps the pipe ends out of other programs this process starts; dup2 clears the flag
  // on the child's 0, 1 and 2.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (standard_error == StandardError::kMerged) {
      dup2(out[1], 2);
    } else {
      int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      dup2(null, 2);
    }
    // 126 and 127 follow the shell's conventions, telling an unusable folder from a failed exec.
    if (chdir(working_folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
  // Non-blocking, so ReadOutput's read returns at once when nothing is waiting and poll does the
  // waiting.
  fcntl(output_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  // Kill also reaps the child, so no zombie is left.
  Kill();
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

void ChildProcess::WriteInput(const std::string& text) {
  // A short write counts as failure; a full pipe blocks until the child reads.
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write to child failed");
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::string ChildProcess::ReadOutput(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_, buffer, sizeof buffer)) > 0) captured_.append(buffer, n);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // n == 0 is end of file: every copy of the write end is closed. Otherwise n is -1 with nothing
    // to read, and poll waits for the time left.
    if (left.count() <= 0 || n == 0) break;
    pollfd fd{output_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
  return captured_;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is mapped as the shell does, e.g. SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// A zero time-out makes this one non-blocking waitpid.
bool ChildProcess::Running() { return !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && Running()) kill(pid_, signal);
}

void ChildProcess::Kill() {
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
  }
}

CommandResult RunCommand(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder,
                         std::chrono::milliseconds timeout, StandardError standard_error,
                         const std::string& input, const std::vector<std::string>& environment) {
  ChildProcess child(program, args, working_folder, standard_error, environment);
  if (!input.empty()) child.WriteInput(input);
  // Input is closed even when empty, so a program reading to end of file can go on.
  child.CloseInput();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<int> status;
  // Output is drained while waiting, so a child that fills the pipe does not block.
  while (!(status = child.Wait(std::chrono::milliseconds(0))) &&
         std::chrono::steady_clock::now() < deadline)
    child.ReadOutput(std::chrono::milliseconds(20));
  std::string output = child.ReadOutput(std::chrono::milliseconds(0));
  if (!status) {
    child.Kill();
    // -1 marks the time-out; Wait's statuses are 0–255 or 128 plus a signal.
    return {-1, output + "\n[killed after time-out]"};
  }
  return {*status, output};
}

}  // namespace tarvik::testutil
