#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/process_start.h"

extern char** environ;

namespace tarvik::platform {
namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::string StartDetached(const std::filesystem::path& program,
                          const std::filesystem::path& working_folder) {
  SpawnSetup setup;
  // A session of its own, so a signal to this process's group does not reach it, and
  // default signal handling: this process blocks its stop signals and ignores others.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(setup.attributes(), &none);
  posix_spawnattr_setsigdefault(setup.attributes(), &all);
  posix_spawnattr_setflags(setup.attributes(),
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Only the console (standard input, output and error) is passed on: an inherited
  // listening socket would keep the port taken after this process ends.
  posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
  posix_spawn_file_actions_addchdir_np(setup.actions(), working_folder.c_str());
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  int error = posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(), argv, environ);
  return error == 0 ? "" : std::strerror(error);
}

void EndOwnProcess(int exit_code) { ::_exit(exit_code); }

}  // namespace tarvik::platform
