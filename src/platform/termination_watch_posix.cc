/*
 * Turns SIGINT and SIGTERM into calls on a dedicated thread. The constructor blocks them, plus
 * SIGUSR2, in the calling thread, and the watch thread takes them one at a time with sigwait.
 * Destruction sends SIGUSR2 to that thread to end its loop, then joins it. RequestTermination
 * sends SIGTERM to the whole process, which the watch then receives.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/termination_watch.h"

namespace tarvik::platform {
namespace {

// SIGUSR2 only wakes the watch when it is destroyed.
sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR2);
  return set;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void(int)> on_signal) {
  sigset_t set = watched_signals();
  // Blocked before the thread starts, so the watch thread inherits the mask and sigwait is the
  // only taker.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([set, on_signal = std::move(on_signal)] {
    for (;;) {
      int signal = 0;
      // A failed wait is simply retried.
      if (sigwait(&set, &signal) != 0) continue;
      if (signal == SIGUSR2) return;
      on_signal(signal);
    }
  });
}

TerminationWatch::~TerminationWatch() {
  // Aimed at the watch thread only; SIGUSR2 is blocked there, so it stays pending until sigwait
  // takes it.
  pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

void RequestTermination() { ::kill(::getpid(), SIGTERM); }

}  // namespace tarvik::platform
