// Submission of a composed message to an SMTP server (libcurl).
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::mail {

// The mail's error kind. A submission that failed reads "SMTP Error: " and the
// server's last reply when there was one; the coupon mail also raises it, with the
// receipt's own text, for a receipt that could not be rendered (envia_email.h).
class ESMTPError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeguranca {
  segSTARTTLSSeOferecido,  // STARTTLS when the server offers it, plain otherwise
  segSTARTTLS,             // STARTTLS required: a server without it is an error
  segTLSImplicito,         // TLS from the first byte
};

struct TServidorSMTP {
  std::string Host;      // name or address
  std::string Port;      // digits; empty: 25, or 465 with implicit TLS
  std::string Username;  // empty: no AUTH
  std::string Password;
  TSeguranca Seguranca = TSeguranca::segSTARTTLSSeOferecido;
  // Where TLS is required, the server's certificate is checked against the system's
  // store unless this is off. STARTTLS taken only because it is offered is never
  // checked: it replaces a dialogue in clear text, never a checked one.
  bool VerificarCertificado = true;
};

struct TEnvelope {
  std::string MailFrom;
  std::vector<std::string> RcptTo;  // one RCPT TO each; all must be accepted
};

// Sends `message` to the server. A transient failure (connection, TLS handshake,
// time-out, a 4xx reply) is tried again, up to `tentativas` attempts in all with
// `pausa` between them; a 5xx reply or a refused security requirement is not. Raises
// ESMTPError when it gives up.
void EnviarSMTP(const TServidorSMTP& servidor, const TEnvelope& envelope,
                const std::string& message, int tentativas, std::chrono::milliseconds pausa);

}  // namespace tarvik::mail
