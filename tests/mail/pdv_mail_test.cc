// TPdvMail against the real SMTP server of tests/scripts/smtp-server.sh, in its three
// modes, and against a bare peer that only greets, to count the attempts.
#include "mail/pdv_mail.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "testutil/paths.h"
#include "testutil/smtp.h"

namespace tarvik::mail {
namespace {

using testutil::MailsTo;
using testutil::UniqueAddress;

// A listener on loopback that answers every connection with one greeting line and
// hangs up: an SMTP server that is busy (4xx) or refuses service (5xx).
class GreetingPeer {
 public:
  explicit GreetingPeer(std::string greeting) : greeting_(std::move(greeting)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address is zero-initialised, so port 0 lets the system pick a free loopback port;
    // getsockname then reads back the port it chose.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("GreetingPeer: cannot listen");
    port_ = ntohs(address.sin_port);
    // The serving thread starts only once port_ is known, so Port() is usable as soon as the
    // constructor returns.
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve checks stop_ at least every 50 ms poll timeout, so join returns shortly; the listening
  // socket is closed only after the thread that uses it has ended.
  ~GreetingPeer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string Port() const { return std::to_string(port_); }
  int Connections() const { return connections_; }

 private:
  // Polls with a 50 ms timeout instead of blocking in accept, so the loop keeps seeing stop_; each
  // connection is counted before the greeting, then shut down in both directions so the client
  // reads end of stream right after the one line.
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      (void)!write(client, greeting_.data(), greeting_.size());
      shutdown(client, SHUT_RDWR);
      close(client);
    }
  }

  std::string greeting_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  // Incremented on the serving thread and read on the test thread, hence atomic.
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class PdvMailTest : public ::testing::Test {
 protected:
  // Unique addresses keep this test's mails and login attempts apart from others on the same
  // server, since MailsTo and AuthAttempts look them up by address; the 10 ms RetryPause keeps the
  // retried cases short.
  void SetUp() override {
    TARVIK_REQUIRE_SMTP();
    server = *testutil::TestSmtp();
    login = UniqueAddress("loja");
    to = UniqueAddress("cliente");
    bcc = UniqueAddress("copia");
    mail.Host = server.Host;
    mail.Username = login;
    mail.Password = server.Password;
    mail.From = login;
    mail.FromName = "Padaria São João";
    mail.AddAddress(to);
    mail.Subject = "Cupom Fiscal - PEDIDO N° 152";
    mail.Body = "<h4>Emissão do cupom fiscal referente a venda em anexo.</h4>";
    mail.IsHTML = true;
    mail.RetryPause = std::chrono::milliseconds(10);
  }

  // An empty string means Send returned normally; only ESMTPError is caught, so any other
  // exception fails the test.
  std::string SendError() {
    try {
      mail.Send();
    } catch (const ESMTPError& e) {
      return e.what();
    }
    return "";
  }

  testutil::SmtpServer server;
  std::string login, to, bcc;
  TPdvMail mail;
};

TEST_F(PdvMailTest, EachModeDeliversEnvelopeHeadersBodyAndAttachmentsAsSent) {
  testutil::TempDir dir;
  std::string binary;
  // 3000 bytes cycling through all 256 byte values, so an attachment encoding that alters any byte
  // shows in the comparison.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i % 256);
  const auto pdf = dir / "satcfe.pdf";
  const auto xml = dir / "AD35241260892858000130590014453640107087870316.xml";
  testutil::write_file(pdf, "%PDF-1.5\r\n" + binary);
  // Non-ASCII text in the XML checks that it arrives byte for byte, not re-encoded.
  testutil::write_file(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>ação</CFe>");
  mail.AddBCC(bcc);
  mail.AddAttachment(pdf);
  mail.AddAttachment(xml);
  mail.VerificarCertificado = false;  // the test certificate is self-signed

  // encrypted differs from tls in the third case: STARTTLS is not required there but is expected
  // to be used because the server offers it.
  const struct {
    const char* mode;
    std::string port;
    bool ssl, tls, encrypted;
  } cases[] = {
      {"plain", server.PortPlain, false, false, false},
      {"starttls", server.PortStartTls, false, true, true},
      {"starttls", server.PortStartTls, false, false, true},  // taken when offered
      {"tls", server.PortTls, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.tls ? " required" : ""));
    mail.Port = c.port;
    mail.SetSSL = c.ssl;
    mail.SetTLS = c.tls;
    // The new message is found by the folders that were not there before the send, so mail from
    // earlier cases to the same address does not interfere.
    const auto before = MailsTo(server, to);
    ASSERT_NO_THROW(mail.Send());
    const auto after = MailsTo(server, to);
    ASSERT_EQ(after.size(), before.size() + 1);
    const testutil::ReceivedMail* got = nullptr;
    for (const auto& m : after)
      if (std::none_of(before.begin(), before.end(),
                       [&](const auto& b) { return b.Folder == m.Folder; }))
        got = &m;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Envelope["mode"], c.mode);
    EXPECT_EQ(got->Envelope["tls"], c.encrypted);
    const auto& e = got->Envelope;
    EXPECT_EQ(e["login"], login);
    EXPECT_EQ(e["mail_from"], login);
    // The blind copy must be among the envelope's recipients, yet it must appear nowhere in the
    // raw message, not even in a header.
    EXPECT_EQ(e["rcpt_tos"], nlohmann::json::array({to, bcc}));
    const auto& d = got->Decoded;
    EXPECT_EQ(d["subject"], "Cupom Fiscal - PEDIDO N° 152");
    EXPECT_EQ(d["from_name"], "Padaria São João");
    EXPECT_EQ(d["from_address"], login);
    EXPECT_EQ(d["to"], nlohmann::json::array({to}));
    EXPECT_EQ(got->Raw.find(bcc), std::string::npos) << "the blind copy shows in the message";
    EXPECT_TRUE(d["date"].get<bool>());
    EXPECT_TRUE(d["message_id"].is_string());
    EXPECT_EQ(d["html"], "<h4>Emissão do cupom fiscal referente a venda em anexo.</h4>");
    ASSERT_EQ(d["attachments"].size(), 2u);
    EXPECT_EQ(d["attachments"][0]["filename"], "satcfe.pdf");
    EXPECT_EQ(d["attachments"][0]["content_type"], "application/pdf");
    // Each attachment is compared whole with the file it was read from.
    EXPECT_EQ(got->Attachment(0), testutil::read_file(pdf));
    EXPECT_EQ(d["attachments"][1]["filename"], xml.filename().string());
    EXPECT_EQ(d["attachments"][1]["content_type"], "application/xml");
    EXPECT_EQ(got->Attachment(1), testutil::read_file(xml));
  }
}

// The plain port offers no STARTTLS; requiring it must fail with nothing delivered and no AUTH
// attempt, so the password never crosses in clear text.
TEST_F(PdvMailTest, RequiredStartTlsThatTheServerLacksFailsBeforeTheLogin) {
  mail.Port = server.PortPlain;
  mail.SetTLS = true;
  const std::string error = SendError();
  EXPECT_EQ(error.rfind("SMTP Error: ", 0), 0u) << error;
  EXPECT_TRUE(MailsTo(server, to).empty());
  EXPECT_TRUE(testutil::AuthAttempts(server, login).empty()) << "the password went out";
}

// The test certificate is self-signed, the check on.
TEST_F(PdvMailTest, UntrustedCertificateIsRefusedOnlyWhereTlsIsRequired) {
  // Where TLS is required, the self-signed certificate ends the send before any login; where
  // STARTTLS is only offered, delivery goes on encrypted rather than in clear text.
  const struct {
    const char* mode;
    std::string port;
    bool ssl, tls, delivered;
  } cases[] = {
      {"starttls required", server.PortStartTls, false, true, false},
      {"implicit tls", server.PortTls, true, false, false},
      {"starttls offered", server.PortStartTls, false, false, true},  // instead of clear text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fresh addresses in each case keep one case's mails and login attempts apart from the
    // others'.
    const std::string loja = UniqueAddress("loja"), cliente = UniqueAddress("cliente");
    mail.Clear();
    mail.Username = mail.From = loja;
    mail.AddAddress(cliente);
    mail.Port = c.port;
    mail.SetSSL = c.ssl;
    mail.SetTLS = c.tls;
    const std::string error = SendError();
    const auto mails = MailsTo(server, cliente);
    if (c.delivered) {
      EXPECT_EQ(error, "");
      ASSERT_EQ(mails.size(), 1u);
      EXPECT_EQ(mails[0].Envelope["tls"], true);
      EXPECT_EQ(mails[0].Decoded["subject"], mail.Subject);
    } else {
      EXPECT_EQ(error.rfind("SMTP Error: ", 0), 0u) << error;
      EXPECT_NE(error.find("certificate"), std::string::npos) << error;
      EXPECT_TRUE(mails.empty());
      EXPECT_TRUE(testutil::AuthAttempts(server, loja).empty()) << "the password went out";
    }
  }
}

// A 535 reply to AUTH is permanent: exactly one login attempt, and the error starts with the
// server's own code.
TEST_F(PdvMailTest, WrongPasswordIsOnePermanentFailureWithTheServersReply) {
  mail.Port = server.PortPlain;
  mail.Password = "errada";
  const std::string error = SendError();
  EXPECT_EQ(error.rfind("SMTP Error: 535", 0), 0u) << error;
  EXPECT_EQ(testutil::AuthAttempts(server, login).size(), 1u);
}

// A 4xx greeting is tried over three connections and a 5xx greeting over one; each error carries
// the greeting as received, without its line end.
TEST_F(PdvMailTest, TransientRepliesAreTriedThreeTimesPermanentOnesOnce) {
  const struct {
    std::string greeting;
    int attempts;
  } cases[] = {{"421 4.3.2 Servidor ocupado\r\n", 3}, {"554 5.3.2 Sem servico\r\n", 1}};
  for (const auto& c : cases) {
    GreetingPeer peer(c.greeting);
    mail.Port = peer.Port();
    const std::string error = SendError();
    // The last two characters removed are the greeting's "\r\n".
    EXPECT_EQ(error, "SMTP Error: " + c.greeting.substr(0, c.greeting.size() - 2));
    EXPECT_EQ(peer.Connections(), c.attempts) << c.greeting;
  }
}

// A peer is created only to learn a free port and is destroyed at once, so the connect attempt
// finds no listener.
TEST_F(PdvMailTest, ServerDownIsAnSmtpError) {
  int port;
  {
    GreetingPeer closed("");
    port = std::stoi(closed.Port());
  }  // nothing listens there any more
  mail.Port = std::to_string(port);
  const std::string error = SendError();
  EXPECT_EQ(error.rfind("SMTP Error: Couldn't connect", 0), 0u) << error;
}

// Each bad value would reach a second mailbox: a CRLF adding a Bcc header, a comma list, a blank,
// or the display-name form; each must be refused with a single-line error.
TEST_F(PdvMailTest, AddressThatIsNotOneMailboxSendsNothing) {
  const std::string other = UniqueAddress("outro");
  for (const std::string& bad :
       {to + "\r\nBcc: " + other, to + "," + other, to + " " + other, "Cliente <" + other + ">"}) {
    // Each try works on a copy, so the fixture's mail keeps its settings for the next value.
    TPdvMail copy = mail;
    copy.Port = server.PortPlain;
    copy.Clear();
    copy.AddAddress(bad);
    try {
      copy.Send();
      ADD_FAILURE() << "sent to " << bad;
    } catch (const ESMTPError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("SMTP Error: Endereço de e-mail inválido: ", 0), 0u);
      EXPECT_EQ(std::string(e.what()).find_first_of("\r\n"), std::string::npos);
    }
  }
  // No mail reached either address and no login was attempted, so a bad address is refused before
  // the server sees any credentials.
  EXPECT_TRUE(MailsTo(server, other).empty());
  EXPECT_TRUE(MailsTo(server, to).empty());
  EXPECT_TRUE(testutil::AuthAttempts(server, login).empty());
}

}  // namespace
}  // namespace tarvik::mail
