// TPdvMail: the mail component. Its fields are filled before each use; Send composes
// one UTF-8 message and submits it, one RCPT TO per recipient and blind copy.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/smtp.h"

namespace tarvik::mail {

class TPdvMail {
 public:
  // Server and account.
  std::string Host;
  std::string Port;      // empty: 25, or 465 with SetSSL
  std::string Username;  // empty: no AUTH
  std::string Password;
  bool SetSSL = false;  // implicit TLS on connect
  bool SetTLS = false;  // STARTTLS, required: a server that lacks it is an error
  // With neither, STARTTLS is used whenever the server offers it, its certificate
  // unchecked.
  bool VerificarCertificado = true;  // with SetSSL or SetTLS: against the system's store

  // Message.
  std::string From;
  std::string FromName;
  std::string Subject;
  std::string Body;
  bool IsHTML = false;

  // Attempts at a transient failure, and the pause between them.
  int Attempts = 3;
  std::chrono::milliseconds RetryPause{1000};

  void AddAddress(const std::string& email);
  void AddBCC(const std::string& email);
  void AddAttachment(const std::filesystem::path& file);
  // Forgets the recipients, blind copies and attachments.
  void Clear();

  // The message as it goes after DATA (mensagem.h).
  std::string Compor() const;

  // Checks every address (endereco_email.h: a bad one raises ESMTPError "SMTP Error:
  // Endereço de e-mail inválido"), composes and submits (smtp.h). An attachment that
  // cannot be read raises EFileError; the SMTP dialogue raises ESMTPError.
  void Send() const;

 private:
  std::vector<std::string> to_;
  std::vector<std::string> bcc_;
  std::vector<std::filesystem::path> anexos_;
};

}  // namespace tarvik::mail
