/*
 * Keeps the emulator's state in a folder shared by calls. An exclusive lock on the file "trava" is
 * held for the lifetime of each StateFolder. Key=value pairs from estado.txt are loaded when the
 * lock is taken, changed in memory by Set and StoreAnswer, and written back only by Save. Answers
 * are kept per session under sessoes, with a space-separated list of retained sessions stored
 * under the key "sessoes". Whole-file writes go through a temporary file and a rename, and the log
 * is cut back to roughly its newer half once it grows past a limit.
 */
#include "state_folder.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace satemu {
namespace {

namespace fs = std::filesystem;

// Size above which AppendLog drops the older part of the log.
constexpr size_t kMaxLogBytes = 512 * 1024;

#if defined(_WIN32)
// Windows: files in binary mode, and the lock is the file opened without sharing.
constexpr int kFlags = O_BINARY | O_NOINHERIT;
int OpenLocked(const std::string& path, bool* busy) {
  int fd = -1;
  // Opening with deny-read-write sharing fails with EACCES while another process holds the file,
  // and that failure is reported as busy.
  errno_t failed =
      _sopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | kFlags, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  *busy = failed == EACCES;
  return failed == 0 ? fd : -1;
}
void Unlock(int) {}
#else
constexpr int kFlags = O_CLOEXEC;
int OpenLocked(const std::string& path, bool* busy) {
  *busy = false;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  // A non-blocking exclusive flock; any flock failure is reported as busy. An open failure returns
  // -1 with busy false.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    *busy = true;
    return -1;
  }
  return fd;
}
void Unlock(int fd) { flock(fd, LOCK_UN); }
#endif

// Reads space-separated integers, stopping at the first token that is not a number.
std::vector<int> ParseList(const std::string& text) {
  std::vector<int> list;
  std::istringstream in(text);
  for (int n; in >> n;) list.push_back(n);
  return list;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  // The bytes go to path.tmp and are renamed over path only after a full write and a successful
  // close. On failure the old file is left in place.
  std::string temporary = path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kFlags, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a zero or failed write stops the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == bytes.size();
  std::error_code ec;
  if (ok) fs::rename(temporary, path, ec);  // replaces `path`, on Windows too
  return ok && !ec;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt rather than an empty string.
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<StateFolder> StateFolder::Lock(const std::string& dir, bool* busy,
                                               std::string* error) {
  *busy = false;
  std::error_code ec;
  // Creating sessoes also creates the state folder itself.
  fs::create_directories(fs::path(dir) / "sessoes", ec);
  if (ec) {
    *error = "Não foi possível criar a pasta de estado do emulador: " + dir;
    return nullptr;
  }
  std::string lock_path = dir + "/trava";
  int fd = OpenLocked(lock_path, busy);
  // Busy is tested before fd, so a held lock is not reported as an open error.
  if (*busy) return nullptr;
  if (fd < 0) {
    *error = "Não foi possível abrir " + lock_path;
    return nullptr;
  }
  std::unique_ptr<StateFolder> folder(new StateFolder(dir, fd));
  // State is read only after the lock is held, so no other holder can change it between load and
  // save.
  folder->Load();
  return folder;
}

StateFolder::~StateFolder() {
  Unlock(lock_fd_);
  close(lock_fd_);
}

// Each line is split at its first '='. Lines without one are skipped, a later duplicate key wins,
// and a missing file loads nothing.
void StateFolder::Load() {
  std::istringstream in(ReadWholeFile(dir_ + "/estado.txt").value_or(""));
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

std::string StateFolder::Get(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? "" : it->second;
}

// stoll accepts a leading number, so "12abc" gives 12; text with no number gives the fallback.
int64_t StateFolder::GetInt(const std::string& name, int64_t fallback) const {
  std::string value = Get(name);
  if (value.empty()) return fallback;
  try {
    return std::stoll(value);
  } catch (...) {
    return fallback;
  }
}

void StateFolder::Set(const std::string& name, const std::string& value) {
  std::string clean = value;
  for (char& c : clean) {
    // Line breaks would split the entry in estado.txt, so they become spaces.
    if (c == '\n' || c == '\r') c = ' ';
  }
  values_[name] = clean;
}

bool StateFolder::Save() {
  std::string text;
  for (const auto& [name, value] : values_) {
    // Empty values are not written, so setting a value to "" removes the key at the next Save.
    if (!value.empty()) text += name + "=" + value + "\n";
  }
  return WriteFileAtomic(dir_ + "/estado.txt", text);
}

std::string StateFolder::SessionFile(int session) const {
  char name[32];
  // Session numbers are padded to six digits, so 42 becomes /sessoes/000042.txt.
  std::snprintf(name, sizeof name, "/sessoes/%06d.txt", session);
  return dir_ + name;
}

// The answer file is written before the list changes, so a failed write leaves the list as it was.
// The list change takes effect on disk only at Save.
bool StateFolder::StoreAnswer(int session, const std::string& answer) {
  if (!WriteFileAtomic(SessionFile(session), answer)) return false;
  std::vector<int> sessions = ParseList(Get("sessoes"));
  // A repeated session moves to the end of the list as the newest.
  std::erase(sessions, session);
  sessions.push_back(session);
  // The oldest sessions beyond kStoredSessions are dropped and their files deleted.
  while (sessions.size() > kStoredSessions) {
    std::remove(SessionFile(sessions.front()).c_str());
    sessions.erase(sessions.begin());
  }
  std::string list;
  for (int s : sessions) list += (list.empty() ? "" : " ") + std::to_string(s);
  Set("sessoes", list);
  return true;
}

std::optional<std::string> StateFolder::StoredAnswer(int session) const {
  // Only sessions still in the list are served, even when an older file remains on disk.
  for (int s : ParseList(Get("sessoes"))) {
    if (s == session) return ReadWholeFile(SessionFile(session));
  }
  return std::nullopt;
}

// The name is relative to the state folder.
bool StateFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  return WriteFileAtomic(dir_ + "/" + name, bytes);
}

std::optional<std::string> StateFolder::ReadFile(const std::string& name) const {
  return ReadWholeFile(dir_ + "/" + name);
}

void StateFolder::AppendLog(const std::string& line) const {
  std::string path = dir_ + "/emulador.log";
  std::error_code ec;
  // The ec test discards the size when it could not be read.
  if (fs::file_size(path, ec) > kMaxLogBytes && !ec) {
    std::string log = ReadWholeFile(path).value_or("");
    // Keeps the text after the first line break past the midpoint; for example, a 600000-byte log
    // keeps what follows the first newline after byte 300000. With no such break the log is
    // emptied.
    size_t cut = log.find('\n', log.size() / 2);
    WriteFileAtomic(path, cut == std::string::npos ? "" : log.substr(cut + 1));
  }
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << "\n";
}

// An absent log reads as empty.
std::string StateFolder::Log() const { return ReadWholeFile(dir_ + "/emulador.log").value_or(""); }

}  // namespace satemu
