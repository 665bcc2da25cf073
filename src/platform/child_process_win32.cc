/*
 * Implements ChildProcess on Windows with two anonymous pipes, whose child ends become the child's
 * standard input and output. The parent's standard error is duplicated for the child. A handle
 * list limits inheritance to these handles. The child is created suspended, put in a job that
 * kills it when the job's handle closes, and then resumed. Anonymous pipes have no timed waits, so
 * Write relies on the pipe's room and Read polls with PeekNamedPipe. Close nulls each handle, so
 * CloseChannel, Kill and the destructor can all run without closing anything twice.
 */
#include <windows.h>

#include <thread>

#include "platform/child_process.h"
#include "platform/wide_text_win32.h"

namespace tarvik::platform {
namespace {

// Room for a whole request in the pipe, so that a write does not wait on the child.
constexpr DWORD kPipeSize = 4 << 20;

// Nulls the handle after closing it, so a second call does nothing.
void Close(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

bool Expired(ChildProcess::Deadline deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

}  // namespace

// The child reads from `to_child` and writes to `from_child` through its standard input
// and output (ParentChannel takes them). The job object ends the child with the parent,
// however the parent ends.
struct ChildProcess::Handles {
  // Null once Reap has seen the process end.
  HANDLE process = nullptr;
  // Null when the job could not be created; the child then runs without it.
  HANDLE job = nullptr;
  // The parent's write end of the pipe the child reads as standard input.
  HANDLE to_child = nullptr;
  // The parent's read end of the pipe the child writes as standard output.
  HANDLE from_child = nullptr;
  ~Handles() {
    Close(to_child);
    Close(from_child);
    Close(process);
    // Closing the last job handle ends any process still in the job.
    Close(job);
  }
};

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                  std::string* error) {
  auto fail = [&](DWORD code) {
    if (error) *error = SystemMessage(code);
    return nullptr;
  };
  auto handles = std::make_unique<Handles>();
  // Both ends of each pipe start inheritable; the parent's ends are then made non-inheritable.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr, child_out = nullptr;
  // child_in is the read end the child gets, and to_child the write end kept here.
  if (!CreatePipe(&child_in, &handles->to_child, &inherited, kPipeSize))
    return fail(GetLastError());
  if (!CreatePipe(&handles->from_child, &child_out, &inherited, kPipeSize)) {
    DWORD code = GetLastError();
    CloseHandle(child_in);
    return fail(code);
  }
  // Only the child's ends are inherited, and only by this child.
  SetHandleInformation(handles->to_child, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(handles->from_child, HANDLE_FLAG_INHERIT, 0);
  HANDLE child_err = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE child_err_copy = nullptr;
  // The parent may have no standard error; the child then gets none, and only two handles are
  // listed.
  if (child_err && child_err != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), child_err, GetCurrentProcess(), &child_err_copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  HANDLE inherit[3] = {child_in, child_out, child_err_copy};
  DWORD inherit_count = child_err_copy ? 3 : 2;

  SIZE_T size = 0;
  // This first call only reports the size the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  // The string is the list's storage and must outlive CreateProcessW.
  std::string attribute_memory(size, '\0');
  auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_memory.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  // With bInheritHandles TRUE, only the handles in this list pass to the child, not every
  // inheritable handle the parent holds.
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                            inherit_count * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in;
  startup.StartupInfo.hStdOutput = child_out;
  startup.StartupInfo.hStdError = child_err_copy;
  startup.lpAttributeList = attributes;

  std::wstring path = program.wstring();
  // Quoted path with no arguments; CreateProcessW may write into this buffer, hence data() of a
  // writable string.
  std::wstring command_line = L"\"" + path + L"\"";
  handles->job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (handles->job)
    SetInformationJobObject(handles->job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);
  PROCESS_INFORMATION started{};
  // Suspended, so the child runs no code before it is in the job; CREATE_NO_WINDOW gives it no
  // console window.
  BOOL ok = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                           CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup.StartupInfo, &started);
  // Taken at once, before the cleanup calls below overwrite it.
  DWORD code = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  // The parent drops the child's ends, so the pipes break once the child exits and Read and Write
  // report kClosed.
  CloseHandle(child_in);
  CloseHandle(child_out);
  if (child_err_copy) CloseHandle(child_err_copy);
  if (!ok) return fail(code);
  if (handles->job) AssignProcessToJobObject(handles->job, started.hProcess);
  ResumeThread(started.hThread);
  // The thread handle is not used after resuming.
  CloseHandle(started.hThread);
  handles->process = started.hProcess;
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(handles)));
}

ChildProcess::~ChildProcess() { Kill(); }

// Anonymous pipes have no waits with a time limit: a write fits in the pipe's room,
// and a read looks at what is there before taking it.
ChildProcess::Status ChildProcess::Write(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (!handles_->to_child) return Status::kClosed;
    // The deadline is checked only before each chunk; a WriteFile that blocks is not interrupted.
    if (Expired(deadline)) return Status::kTimedOut;
    DWORD written = 0;
    // Caps the chunk at kPipeSize (4 << 20, i.e. 4,194,304 bytes), which also fits a DWORD.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), kPipeSize));
    if (!WriteFile(handles_->to_child, bytes.data(), chunk, &written, nullptr))
      return Status::kClosed;
    bytes.remove_prefix(written);
  }
  return Status::kOk;
}

ChildProcess::Status ChildProcess::Read(char* data, size_t size, Deadline deadline) {
  while (size > 0) {
    if (!handles_->from_child) return Status::kClosed;
    DWORD available = 0;
    // Peeking fails once the child's write end is closed.
    if (!PeekNamedPipe(handles_->from_child, nullptr, 0, nullptr, &available, nullptr))
      return Status::kClosed;
    if (available == 0) {
      if (Expired(deadline)) return Status::kTimedOut;
      // Nothing waiting: sleeps a millisecond and checks again, until the deadline.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    DWORD n = 0;
    // Never asks for more than is waiting, so ReadFile does not block.
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, available));
    if (!ReadFile(handles_->from_child, data, wanted, &n, nullptr) || n == 0)
      return Status::kClosed;
    data += n;
    size -= n;
  }
  return Status::kOk;
}

bool ChildProcess::Reap(bool wait) {
  if (!handles_->process) return true;
  // A zero wait that times out means the process still runs.
  if (WaitForSingleObject(handles_->process, wait ? INFINITE : 0) == WAIT_TIMEOUT) return false;
  Close(handles_->process);
  return true;
}

void ChildProcess::CloseChannel() {
  Close(handles_->to_child);
  Close(handles_->from_child);
}

void ChildProcess::Finish(Deadline deadline) {
  CloseChannel();
  while (!Reap(false)) {
    if (Expired(deadline)) return Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProcess::Kill() {
  if (handles_->process) {
    // The child ends with exit code 1.
    TerminateProcess(handles_->process, 1);
    Reap(true);
  }
  CloseChannel();
}

}  // namespace tarvik::platform
