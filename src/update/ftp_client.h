// An FTP client that fetches one file: login as part of connecting, active data
// connections, image (binary) type, 60-second time-outs. Credentials never appear in
// an error.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::update {

class FtpError : public std::runtime_error {
 public:
  enum class Stage { kConnect, kDownload };
  FtpError(Stage stage, const std::string& message) : std::runtime_error(message), stage_(stage) {}
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
};

class FtpClient {
 public:
  FtpClient();
  ~FtpClient();  // disconnects
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Connects and logs in. `host` is "name", "name:port", "[v6]" or "[v6]:port"; the
  // port is 21 when absent. Raises FtpError (kConnect).
  void Connect(const std::string& host, const std::string& user, const std::string& password);
  // Hands the file `name` of the login folder to `sink` in pieces, from its start.
  // Raises FtpError (kDownload), also when `sink` throws or the file exceeds `max_bytes`.
  void Download(const std::string& name, const std::function<void(std::string_view)>& sink,
                size_t max_bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik::update
