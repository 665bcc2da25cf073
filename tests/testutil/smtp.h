// The SMTP server that tests/scripts/smtp-server.sh starts on loopback (TARVIK_SMTP_*
// variables) and the messages it stored.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "testutil/paths.h"

namespace tarvik::testutil {

struct SmtpServer {
  std::string Host;
  std::string PortPlain;              // AUTH without TLS, no STARTTLS offered
  std::string PortStartTls;           // STARTTLS offered, AUTH only after it
  std::string PortTls;                // implicit TLS
  std::string Password;               // accepted with any login
  std::filesystem::path Certificate;  // the listeners' self-signed certificate
  std::filesystem::path Folder;       // messages/ and auth.log
};

// The server given by the environment, or nullopt when the tests run without one.
std::optional<SmtpServer> TestSmtp();

// A message as the server stored it.
struct ReceivedMail {
  std::filesystem::path Folder;
  nlohmann::json Envelope;  // mode, tls, login, mail_from, rcpt_tos
  nlohmann::json Decoded;   // headers, subject, from_name, from_address, to, html, attachments
  std::string Raw;          // the bytes after DATA
  // The bytes of attachment `k` (from 0) of Decoded["attachments"].
  std::string Attachment(size_t k) const;
};

// The stored messages whose envelope names `recipient` among its RCPT TO.
std::vector<ReceivedMail> MailsTo(const SmtpServer& server, const std::string& recipient);

// The AUTH attempts the server saw with `login`, as "mode login ok|refused" lines.
std::vector<std::string> AuthAttempts(const SmtpServer& server, const std::string& login);

// An address no other test (or run) uses: prefix-PID-N@example.com.
std::string UniqueAddress(const std::string& prefix);

}  // namespace tarvik::testutil

// Skips the test when no SMTP server is given; fails instead under CI.
#define TARVIK_REQUIRE_SMTP() \
  TARVIK_REQUIRE(::tarvik::testutil::TestSmtp().has_value(), "SMTP server (TARVIK_SMTP_*)")
