/*
 * Does the same on Windows with events instead of signals. The console control handler and
 * RequestTermination set auto-reset events, and a watch thread waiting on them calls on_signal
 * with SIGINT or SIGTERM. The constructor creates the two auto-reset events and a manual-reset
 * quit event, publishes the first two in atomics for the handler, and registers the handler. When
 * quit is set, the thread itself unregisters the handler, clears the atomics and closes all three
 * handles, so RequestTermination then does nothing. Two presses of Ctrl+C before the thread wakes
 * give one call, since an auto-reset event does not count.
 */
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/termination_watch.h"

namespace tarvik::platform {
namespace {

// The console's control handler is a plain function: it reaches the watch through the
// one event it sets. Ctrl+C stands for SIGINT; closing, logging off and shutting down
// for SIGTERM.
std::atomic<HANDLE> interrupt_event{nullptr};
// Also read by RequestTermination; null when no watch runs.
std::atomic<HANDLE> terminate_event{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
  HANDLE event = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? interrupt_event.load()
                                                                  : terminate_event.load();
  // FALSE passes the event on to the next handler, the system's default, which ends the process.
  if (!event) return FALSE;
  SetEvent(event);
  return TRUE;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void(int)> on_signal) {
  HANDLE interrupt = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE terminate = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  interrupt_event = interrupt;
  terminate_event = terminate;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  quit_ = quit;
  thread_ = std::thread([=, on_signal = std::move(on_signal)] {
    HANDLE events[] = {quit, interrupt, terminate};
    for (;;) {
      // Quit is first in the array, and the wait reports the lowest signalled index, so it wins
      // over pending events; a failed wait also lands in the else branch and ends the loop.
      DWORD which = WaitForMultipleObjects(3, events, FALSE, INFINITE);
      if (which == WAIT_OBJECT_0 + 1) {
        on_signal(SIGINT);
      } else if (which == WAIT_OBJECT_0 + 2) {
        on_signal(SIGTERM);
      } else {
        break;
      }
    }
    // The handler and pointers go first, so no new SetEvent targets a handle about to close.
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    interrupt_event = nullptr;
    terminate_event = nullptr;
    CloseHandle(interrupt);
    CloseHandle(terminate);
    CloseHandle(quit);
  });
}

TerminationWatch::~TerminationWatch() {
  // Quit is manual-reset, so it stays set until the thread sees it.
  SetEvent(static_cast<HANDLE>(quit_));
  thread_.join();
}

void RequestTermination() {
  if (HANDLE event = terminate_event.load()) SetEvent(event);
}

}  // namespace tarvik::platform
