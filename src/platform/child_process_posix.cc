/*
 * Implements ChildProcess on POSIX with a Unix socket pair as the channel; the child finds its end
 * at descriptor 3. Start spawns the program with a clean signal mask, default dispositions and its
 * own process group. Write and Read use non-blocking send and recv, each preceded by poll until
 * the deadline. Finish closes the channel so the child sees end of input, then polls for its exit,
 * killing it when the deadline passes. Kill, also run by the destructor, sends SIGKILL and reaps,
 * and pid -1 marks a child already reaped.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace tarvik::platform {
namespace {

// Handles keeps the process id in an int field.
static_assert(sizeof(pid_t) == sizeof(int), "ChildProcess keeps a process id as an int");

// The descriptor on which the child finds its end of the channel.
constexpr int kChannelFd = 3;

// Milliseconds left until `deadline`, rounded up, for poll.
int MillisecondsLeft(ChildProcess::Deadline deadline) {
  auto left = deadline - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounds up so poll never wakes early: 1.2 ms left gives 2, while a passed deadline gives 0 and
  // poll returns at once.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitReady(int fd, short events, ChildProcess::Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The timeout is recomputed on every pass, so retrying after EINTR does not stretch the
    // deadline.
    int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the read or write report the error
  }
}

// Owns the spawn attributes and file actions for the duration of the spawn.
struct SpawnSettings {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSettings() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

struct ChildProcess::Handles {
  // Becomes -1 after Reap, so Kill and Finish do nothing more to the process.
  int pid;  // the system's process id; -1 once reaped
  // The parent's end of the socket pair; -1 after CloseChannel.
  int channel;
};

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                  std::string* error) {
  int ends[2];
  // SOCK_CLOEXEC keeps both ends out of any other program exec'd; the child's dup2 below produces
  // descriptor 3 without that flag.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  SpawnSettings s;
  // File actions run in order in the child: channel to 3, stdin from /dev/null, stdout onto
  // stderr.
  posix_spawn_file_actions_adddup2(&s.actions, ends[1], kChannelFd);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&s.actions, STDERR_FILENO, STDOUT_FILENO);
  // The caller's thread may block or handle signals (the service's termination
  // watch does); the child starts clean, out of the terminal's process group.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &defaults);
  // Process group 0 makes the child the leader of a new group, so signals sent to the terminal's
  // foreground group do not reach it.
  posix_spawnattr_setpgroup(&s.attr, 0);
  posix_spawnattr_setflags(&s.attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(failed) below.
  int failed = posix_spawn(&pid, path.c_str(), &s.actions, &s.attr, argv, environ);
  // The parent drops its copy of the child's end, so the channel reads end of file once the child
  // exits.
  close(ends[1]);
  if (failed != 0) {
    close(ends[0]);
    if (error) *error = std::strerror(failed);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(std::make_unique<Handles>(Handles{pid, ends[0]})));
}

ChildProcess::~ChildProcess() { Kill(); }

ChildProcess::Status ChildProcess::Write(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (!WaitReady(handles_->channel, POLLOUT, deadline)) return Status::kTimedOut;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE; MSG_DONTWAIT keeps
    // a large send from blocking past the deadline.
    ssize_t n = send(handles_->channel, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return Status::kClosed;
    }
  }
  return Status::kOk;
}

ChildProcess::Status ChildProcess::Read(char* data, size_t size, Deadline deadline) {
  while (size > 0) {
    if (!WaitReady(handles_->channel, POLLIN, deadline)) return Status::kTimedOut;
    ssize_t n = recv(handles_->channel, data, size, MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return Status::kClosed;
    }
  }
  return Status::kOk;
}

bool ChildProcess::Reap(bool wait) {
  if (handles_->pid <= 0) return true;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(handles_->pid, &status, wait ? 0 : WNOHANG);
    // With WNOHANG, 0 means the child still runs.
    if (done == 0) return false;
    if (done < 0 && errno == EINTR) continue;
    // Errors other than EINTR, such as a child already reaped elsewhere, also end the wait.
    handles_->pid = -1;  // reaped, or not ours to reap
    return true;
  }
}

void ChildProcess::CloseChannel() {
  if (handles_->channel >= 0) close(handles_->channel);
  handles_->channel = -1;
}

void ChildProcess::Finish(Deadline deadline) {
  CloseChannel();
  // Polls every millisecond rather than blocking in waitpid, so the deadline is honoured.
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProcess::Kill() {
  if (handles_->pid > 0) {
    // Only the child's own process id is signalled, not its group.
    kill(handles_->pid, SIGKILL);
    Reap(true);
  }
  CloseChannel();
}

}  // namespace tarvik::platform
