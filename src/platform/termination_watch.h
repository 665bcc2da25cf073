// Orderly ending on SIGINT and SIGTERM. Libraries such as the Firebird client install
// handlers for these signals that swallow them, so a service that let them through
// could not be stopped; here they are blocked and waited for on a thread of our own.
#pragma once

#include <functional>
#include <thread>

namespace tarvik::platform {

class TerminationWatch {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts
  // afterwards: create it before any other thread. `on_signal` runs on the watch's
  // thread with the signal number.
  explicit TerminationWatch(std::function<void(int signal)> on_signal);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  std::thread thread_;
  void* quit_ = nullptr;  // what wakes the watch to end, where the system has one
};

// Asks the process to end as SIGTERM would (the service manager's stop request);
// nothing when no watch runs.
void RequestTermination();

}  // namespace tarvik::platform
