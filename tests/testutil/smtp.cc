/*
 * Reads what the test SMTP server recorded: its settings from TARVIK_SMTP_* variables, and each
 * received message as a folder holding envelope.json, decoded.json and message.eml. It also reads
 * the login attempts in auth.log. UniqueAddress makes recipients that keep one test's mails apart
 * from another's in that shared folder.
 */
#include "testutil/smtp.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testutil/paths.h"

namespace tarvik::testutil {

std::optional<SmtpServer> TestSmtp() {
  SmtpServer server{environment_value("TARVIK_SMTP_HOST"),
                    environment_value("TARVIK_SMTP_PORT_PLAIN"),
                    environment_value("TARVIK_SMTP_PORT_STARTTLS"),
                    environment_value("TARVIK_SMTP_PORT_TLS"),
                    environment_value("TARVIK_SMTP_PASSWORD"),
                    environment_value("TARVIK_SMTP_CERT"),
                    environment_value("TARVIK_SMTP_DIR")};
  // Host, plain port and folder are required; the STARTTLS, TLS, password and certificate fields
  // may be empty.
  if (server.Host.empty() || server.PortPlain.empty() || server.Folder.empty()) return std::nullopt;
  return server;
}

std::string ReceivedMail::Attachment(size_t k) const {
  // at() throws when the index or a key is missing; "file" is relative to the message's folder.
  return read_file(Folder / Decoded.at("attachments").at(k).at("file").get<std::string>());
}

std::vector<ReceivedMail> MailsTo(const SmtpServer& server, const std::string& recipient) {
  std::vector<ReceivedMail> mails;
  const auto messages = server.Folder / "messages";
  if (!std::filesystem::exists(messages)) return mails;
  for (const auto& entry : std::filesystem::directory_iterator(messages)) {
    nlohmann::json envelope = nlohmann::json::parse(read_file(entry.path() / "envelope.json"));
    const auto& rcpt = envelope.at("rcpt_tos");
    // Only mails whose envelope lists the recipient in rcpt_tos; their order follows the directory
    // iteration, which is unspecified.
    if (std::find(rcpt.begin(), rcpt.end(), recipient) == rcpt.end()) continue;
    mails.push_back({entry.path(), std::move(envelope),
                     nlohmann::json::parse(read_file(entry.path() / "decoded.json")),
                     read_file(entry.path() / "message.eml")});
  }
  return mails;
}

std::vector<std::string> AuthAttempts(const SmtpServer& server, const std::string& login) {
  std::vector<std::string> attempts;
  std::ifstream log(server.Folder / "auth.log");
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    std::string mode, name;
    // The login is the second whitespace-separated field of each line, and the whole line is kept.
    fields >> mode >> name;
    if (name == login) attempts.push_back(line);
  }
  return attempts;
}

std::string UniqueAddress(const std::string& prefix) {
  static std::atomic<int> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(now % 1000000) + "-" +
         std::to_string(++counter) + "@example.com";
}

}  // namespace tarvik::testutil
