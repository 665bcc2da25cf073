/*
 * Runs the process as a Windows service and installs or removes it through the service control
 * manager. RunAsSystemService points the global current_run at a ServiceRun, and
 * StartServiceCtrlDispatcherW then blocks while the manager calls ServiceMain on its own thread.
 * ServiceMain registers OnControl, reports running, runs the callback and reports stopped with its
 * exit code. A stop or shutdown control reports stop pending and calls RequestTermination so that
 * the running callback ends. ServiceHandle closes manager handles on every return path.
 */
#include <windows.h>

#include <memory>
#include <thread>

#include "platform/system_service.h"
#include "platform/termination_watch.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {
namespace {

// The service manager calls back plain functions: what they need lives here, for the
// one service a process runs, set before the dispatcher starts and read on its threads.
struct ServiceRun {
  std::wstring name;
  const std::function<int()>* run = nullptr;
  SERVICE_STATUS_HANDLE status_handle = nullptr;
  // Written by ServiceMain and read by RunAsSystemService after the dispatcher returns.
  int exit_code = 0;
};
// Non-null only while the dispatcher runs; Report, OnControl and ServiceMain dereference it
// without checking.
ServiceRun* current_run = nullptr;

// Stop and shutdown are accepted only while running. A nonzero code is reported as a
// service-specific error carrying that code, so `run` returning 3 shows as service error 3.
// Pending states promise 30 s.
void Report(DWORD state, DWORD exit_code = NO_ERROR) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = exit_code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = exit_code;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 30000;
  SetServiceStatus(current_run->status_handle, &status);
}

// Interrogate is answered with NO_ERROR; every other control outside stop and shutdown is
// declined.
DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(SERVICE_STOP_PENDING);
    RequestTermination();
    return NO_ERROR;
  }
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  current_run->status_handle =
      RegisterServiceCtrlHandlerExW(current_run->name.c_str(), OnControl, nullptr);
  // Without a status handle nothing can be reported; exit_code stays 0.
  if (!current_run->status_handle) return;
  Report(SERVICE_RUNNING);
  // Blocks this service thread until `run` returns.
  current_run->exit_code = (*current_run->run)();
  Report(SERVICE_STOPPED, static_cast<DWORD>(current_run->exit_code));
}

// Handles of the service manager, closed on leaving.
struct ServiceHandle {
  SC_HANDLE handle;
  explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
  ~ServiceHandle() {
    if (handle) CloseServiceHandle(handle);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
};

}  // namespace

std::optional<int> RunAsSystemService(const std::string& name, const std::function<int()>& run) {
  // The record lives on this stack frame; current_run points at it only until the dispatcher
  // returns.
  ServiceRun service{Utf16(name), &run};
  current_run = &service;
  SERVICE_TABLE_ENTRYW table[] = {{service.name.data(), ServiceMain}, {nullptr, nullptr}};
  // Fails at once (ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) in a console program.
  bool dispatched = StartServiceCtrlDispatcherW(table);
  current_run = nullptr;
  if (!dispatched) return std::nullopt;
  return service.exit_code;
}

std::string InstallSystemService(const std::string& name, const std::string& display_name,
                                 const std::filesystem::path& executable) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager.handle) return SystemMessage(GetLastError());
  // The path is quoted so that spaces in it are not split into arguments.
  std::wstring command = L"\"" + executable.wstring() + L"\"";
  ServiceHandle service(CreateServiceW(
      manager.handle, Utf16(name).c_str(), Utf16(display_name).c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr,
      nullptr, nullptr, nullptr, nullptr));
  if (!service.handle) return SystemMessage(GetLastError());
  // Restarted 5 s after each failure; the count of failures starts afresh after a day.
  SC_ACTION restart[3] = {
      {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}};
  SERVICE_FAILURE_ACTIONSW actions{};
  // In seconds: 86400, one day.
  actions.dwResetPeriod = 24 * 3600;
  actions.cActions = 3;
  actions.lpsaActions = restart;
  if (!ChangeServiceConfig2W(service.handle, SERVICE_CONFIG_FAILURE_ACTIONS, &actions))
    return SystemMessage(GetLastError());
  // Makes the restart actions apply also when the service stops with a nonzero exit code, not only
  // when the process dies.
  SERVICE_FAILURE_ACTIONS_FLAG on_error_exit{TRUE};
  ChangeServiceConfig2W(service.handle, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &on_error_exit);
  return "";
}

std::string RemoveSystemService(const std::string& name) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.handle) return SystemMessage(GetLastError());
  ServiceHandle service(OpenServiceW(manager.handle, Utf16(name).c_str(),
                                     SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service.handle) return SystemMessage(GetLastError());
  SERVICE_STATUS status{};
  // When the stop is accepted, the state is polled every 100 ms up to 300 times, about 30 s, for
  // STOPPED. Deletion follows whether or not it stopped, and also when the stop was refused.
  if (ControlService(service.handle, SERVICE_CONTROL_STOP, &status)) {
    for (int i = 0; i < 300 && QueryServiceStatus(service.handle, &status) &&
                    status.dwCurrentState != SERVICE_STOPPED;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!DeleteService(service.handle)) return SystemMessage(GetLastError());
  return "";
}

}  // namespace tarvik::platform
