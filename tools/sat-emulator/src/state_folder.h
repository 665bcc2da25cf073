// The device's memory, kept in a folder so that it survives restarts and is shared
// by every process that uses the same folder: counters and flags ("estado.txt"),
// the answers of the last 100 sessions ("sessoes/"), the last coupon, the log,
// the key pair. One call at a time holds the folder's lock ("trava").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace satemu {

class StateFolder {
 public:
  static constexpr int kStoredSessions = 100;

  // Creates the folder when missing and takes its lock without waiting. Returns
  // nullptr with *busy true when another call holds it, or with an error message.
  static std::unique_ptr<StateFolder> Lock(const std::string& dir, bool* busy, std::string* error);
  ~StateFolder();  // releases the lock
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  const std::string& dir() const { return dir_; }

  // Values of "estado.txt"; written by Save().
  std::string Get(const std::string& name) const;
  int64_t GetInt(const std::string& name, int64_t fallback = 0) const;
  void Set(const std::string& name, const std::string& value);
  void SetInt(const std::string& name, int64_t value) { Set(name, std::to_string(value)); }
  bool Save();

  // The answer of a session; keeps the newest kStoredSessions.
  bool StoreAnswer(int session, const std::string& answer);
  std::optional<std::string> StoredAnswer(int session) const;

  bool WriteFile(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> ReadFile(const std::string& name) const;

  void AppendLog(const std::string& line) const;
  std::string Log() const;

 private:
  StateFolder(std::string dir, int lock_fd) : dir_(std::move(dir)), lock_fd_(lock_fd) {}
  void Load();
  std::string SessionFile(int session) const;

  std::string dir_;
  int lock_fd_;
  std::map<std::string, std::string> values_;
};

// Whole-file helpers: written to a temporary name, flushed, then renamed.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace satemu
