// The customer's coupon mail and the support report against the real SMTP server of
// tests/scripts/smtp-server.sh: what the server received, and what stays on disk.
#include "model/envia_email.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "mail/pdv_mail.h"
#include "model/relatorio_erro_venda.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/resposta.h"
#include "testutil/receipt_probe.h"
#include "testutil/smtp.h"

namespace tarvik::model {
namespace {

using testutil::MailsTo;
using testutil::UniqueAddress;

// Fixture that points one company's mail settings at the test SMTP server and puts a copy of the
// receipt fixture under a temporary folder whose paths hold blanks and accents; each test then
// calls EnviaEmail with these members and asks the server, through MailsTo and AuthAttempts, what
// arrived.
class EnviaEmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The derived fixture checks IsSkipped right after this SetUp, so the steps below are reached
    // only when this requirement lets the test go on.
    TARVIK_REQUIRE_SMTP();
    server = *testutil::TestSmtp();
    const auto fixture = testutil::fixtures_dir() / "receipt" / "exemplo.xml";
    // The same fixture file is both parsed into cfe and copied to ArquivoXML, so the XML
    // attachment checked later must equal the file on disk byte for byte.
    ASSERT_TRUE(cfe.LoadFromFile(fixture.string()));
    // The paths of an installation: blanks and accents.
    cupom.CODMOV = 152;
    cupom.PastaPDF = dir / "Caixa São Paulo" / "Vendas";
    // The XML's name is "AD" plus the coupon's key, and the test of the three modes expects the
    // second attachment to carry exactly this file name.
    cupom.ArquivoXML = dir / "Compartilhamento Loja" / ("AD" + cfe.infCFe.ID + ".xml");
    std::filesystem::create_directories(cupom.ArquivoXML.parent_path());
    testutil::write_file(cupom.ArquivoXML, testutil::read_file(fixture));
    empresa.FANTASIA = "Padaria São João";
    // The exact counts checked later, such as one mail per address even though every loop pass
    // talks to the same server, rely on each UniqueAddress call giving a new address.
    empresa.EMAIL_LOGIN = UniqueAddress("loja");
    empresa.EMAIL_SENHA = server.Password;
    empresa.EMAIL_SMTP = server.Host;
    empresa.EMAIL_PORTA = server.PortPlain;
    empresa.EMAIL_SSL = "N";
    empresa.EMAIL_TLS = "N";
    cliente = UniqueAddress("cliente");
    // Default for the tests that stop before delivery; the tests that check a delivered mail set
    // OBSERV3 themselves.
    cupom.OBSERV3 = "  " + base::UpperCase(cliente) + " ";
    // A 10 ms pause keeps sends that fail, such as the closed port in the server-down test, from
    // waiting long between attempts.
    mail.RetryPause = std::chrono::milliseconds(10);
    extrato.FormularioContinuo = true;
  }

  // Builds the symbol text expected from the rendered PDF: the "QR-Code:" prefix plus the content
  // the receipt layout computes from key, recipient document, signature, total and issue time.
  std::string QRCode() const {
    return "QR-Code:" + receipt::TPdvSATExtratoClass::CalcularConteudoQRCode(
                            cfe.infCFe.ID, cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE,
                            cfe.Total.vCFe, cfe.ide.DataHoraEmissao());
  }

  // Host, password and the three ports (plain, STARTTLS, implicit TLS) of the running test server.
  testutil::SmtpServer server;
  testutil::TempDir dir;
  cfe::TCFe cfe;
  receipt::TPdvSATExtratoLayout extrato;
  mail::TPdvMail mail;
  TEmpresaEmail empresa;
  // CODMOV 152 is what appears as the order number in the subject "PEDIDO N° 152".
  TCupomEmail cupom;
  std::string cliente;
};

// Each mode has its own port: plain with both flags "N", STARTTLS when EMAIL_TLS is "S", implicit
// TLS when EMAIL_SSL is "S"; encrypted is what the server must report as "tls" for the session.
TEST_F(EnviaEmailTest, CustomerGetsTheReceiptPdfAndTheCouponInEachMode) {
  const struct {
    std::string port, ssl, tls;
    bool encrypted;
  } cases[] = {{server.PortPlain, "N", "N", false},
               {server.PortStartTls, "N", "S", true},
               {server.PortTls, "S", "N", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("EMAIL_SSL " + c.ssl + ", EMAIL_TLS " + c.tls);
    cliente = UniqueAddress("cliente");
    cupom.OBSERV3 = base::UpperCase(cliente);
    empresa.EMAIL_PORTA = c.port;
    empresa.EMAIL_SSL = c.ssl;
    empresa.EMAIL_TLS = c.tls;
    // The certificate check is off here, as the test certificate is self-signed.
    EnviaEmail(mail, extrato, cfe, empresa, cupom, /*verificar_certificado=*/false);
    // Whatever output setting the PDF needs, the layout's Filtro must be back at fiNenhum after
    // the send.
    EXPECT_EQ(extrato.Filtro, receipt::TPdvSATExtratoFiltro::fiNenhum);

    const auto mails = MailsTo(server, cliente);
    ASSERT_EQ(mails.size(), 1u);
    const auto& e = mails[0].Envelope;
    EXPECT_EQ(e["tls"], c.encrypted);
    EXPECT_EQ(e["login"], empresa.EMAIL_LOGIN);
    EXPECT_EQ(e["mail_from"], empresa.EMAIL_LOGIN);
    // The store's own login is a second RCPT while the To header names only the customer, so the
    // store gets a copy that the customer cannot see.
    EXPECT_EQ(e["rcpt_tos"], nlohmann::json::array({cliente, empresa.EMAIL_LOGIN}));
    const auto& d = mails[0].Decoded;
    EXPECT_EQ(d["subject"], "Cupom Fiscal - PEDIDO N° 152");
    EXPECT_EQ(d["from_name"], "Padaria São João");
    EXPECT_EQ(d["to"], nlohmann::json::array({cliente}));
    EXPECT_EQ(d["html"], "<h4>Emissão do cupom fiscal referente a venda em anexo.</h4>");
    // Order is fixed: the PDF first, then the coupon XML under its own file name.
    ASSERT_EQ(d["attachments"].size(), 2u);
    EXPECT_EQ(d["attachments"][0]["filename"], "satcfe.pdf");
    // The PDF sent equals satcfe.pdf in PastaPDF, so the file is written there and stays after the
    // send.
    EXPECT_EQ(mails[0].Attachment(0), testutil::read_file(cupom.PastaPDF / "satcfe.pdf"));
    EXPECT_EQ(d["attachments"][1]["filename"], cupom.ArquivoXML.filename().string());
    EXPECT_EQ(mails[0].Attachment(1), testutil::read_file(cupom.ArquivoXML));
  }
  // The PDF that went out is the receipt of this coupon.
  const auto mails = MailsTo(server, cliente);
  // After the loop cliente is the last case's address, so this is the mail sent over implicit TLS.
  ASSERT_EQ(mails.size(), 1u);
  const auto received = dir / "recebido.pdf";
  testutil::write_file(received, mails[0].Attachment(0));
  // Renders the PDF at 300 dpi and expects exactly one symbol matching this coupon, then looks for
  // the issuer's name in the PDF text.
  EXPECT_EQ(testutil::DecodeSymbols(testutil::PdfToPng(received, 300)).count(QRCode()), 1u);
  EXPECT_NE(testutil::PdfText(received).find(cfe.Emit.xNome), std::string::npos);
}

// satcfe.pdf exists afterwards, so the PDF is made before the connection is tried; the failure
// surfaces as an ESMTPError whose text starts with "SMTP Error: ".
TEST_F(EnviaEmailTest, ServerDownIsAnSmtpErrorAfterThePdfAndTheOutputIsRestored) {
  empresa.EMAIL_SMTP = "127.0.0.1";
  empresa.EMAIL_PORTA = "1";  // nothing listens there
  try {
    EnviaEmail(mail, extrato, cfe, empresa, cupom, true);
    FAIL() << "sent";
  } catch (const mail::ESMTPError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("SMTP Error: ", 0), 0u) << e.what();
  }
  EXPECT_TRUE(std::filesystem::exists(cupom.PastaPDF / "satcfe.pdf"));
  EXPECT_EQ(extrato.Filtro, receipt::TPdvSATExtratoFiltro::fiNenhum);
}

// As the receipt component's own kind the issue workflow would go past the failure.
TEST_F(EnviaEmailTest, ReceiptThatCannotBeRenderedIsAMailErrorWithTheReceiptsText) {
  // Each case spoils one input; texto must appear in the ESMTPError message, and no mail or login
  // may reach the server.
  const struct {
    const char* caso;
    std::function<void()> preparar;
    std::string texto;  // found in the error
  } cases[] = {
      {"a file where the PDF folder should be",
       [&] {
         std::filesystem::create_directories(cupom.PastaPDF.parent_path());
         // An empty regular file at the PDF folder's path, so the folder cannot be used.
         testutil::write_file(cupom.PastaPDF, "");
       },
       cupom.PastaPDF.string()},
      {"a coupon the receipt refuses", [&] { cfe.infCFe.ID = "123"; },
       "Chave de acesso inválida: \"123\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caso);
    // Preparations are not undone, so the second case still runs with the first case's file in
    // place of the PDF folder.
    c.preparar();
    try {
      EnviaEmail(mail, extrato, cfe, empresa, cupom, true);
      ADD_FAILURE() << "sent";
    } catch (const mail::ESMTPError& e) {
      EXPECT_NE(std::string(e.what()).find(c.texto), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not the mail's error kind: " << e.what();
    }
    EXPECT_EQ(extrato.Filtro, receipt::TPdvSATExtratoFiltro::fiNenhum);
  }
  EXPECT_TRUE(MailsTo(server, cliente).empty());
  // No AUTH by the store's login: these failures happen before the session authenticates.
  EXPECT_TRUE(testutil::AuthAttempts(server, empresa.EMAIL_LOGIN).empty());
}

// The test certificate is self-signed, the check on.
TEST_F(EnviaEmailTest, CertificateIsCheckedOnlyWhereTlsIsRequired) {
  // STARTTLS port with the certificate check on for both passes.
  empresa.EMAIL_PORTA = server.PortStartTls;
  // "N": STARTTLS is taken because offered and the certificate goes unchecked, so the mail arrives
  // encrypted; "S": the self-signed certificate is refused before any AUTH.
  for (const std::string tls : {"N", "S"}) {
    SCOPED_TRACE("EMAIL_TLS " + tls);
    empresa.EMAIL_TLS = tls;
    // A new login per pass, so the empty AuthAttempts in the "S" pass reflects only that pass.
    empresa.EMAIL_LOGIN = UniqueAddress("loja");
    cliente = UniqueAddress("cliente");
    cupom.OBSERV3 = cliente;
    if (tls == "N") {
      // STARTTLS taken because it is offered, in place of clear text.
      EnviaEmail(mail, extrato, cfe, empresa, cupom, true);
      const auto mails = MailsTo(server, cliente);
      ASSERT_EQ(mails.size(), 1u);
      EXPECT_EQ(mails[0].Envelope["tls"], true);
      EXPECT_EQ(mails[0].Decoded["attachments"].size(), 2u);
    } else {
      try {
        EnviaEmail(mail, extrato, cfe, empresa, cupom, true);
        ADD_FAILURE() << "sent";
      } catch (const mail::ESMTPError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SMTP Error: ", 0), 0u) << e.what();
      }
      EXPECT_TRUE(MailsTo(server, cliente).empty());
      EXPECT_TRUE(testutil::AuthAttempts(server, empresa.EMAIL_LOGIN).empty());
    }
  }
}

// Without the coupon XML the error is base::EFileError, not the mail's kind, and nothing is
// delivered.
TEST_F(EnviaEmailTest, MissingCouponFileIsAFileError) {
  std::filesystem::remove(cupom.ArquivoXML);
  EXPECT_THROW(EnviaEmail(mail, extrato, cfe, empresa, cupom, true), base::EFileError);
  EXPECT_TRUE(MailsTo(server, cliente).empty());
}

// Each OBSERV3 tries to slip in a second address or header through line breaks, separators, angle
// brackets or an SMTP command; every one must be refused with ESMTPError before AUTH, leaving both
// mailboxes empty.
TEST_F(EnviaEmailTest, AddressInjectionAddsNoRecipientAndNoHeader) {
  const std::string intruso = UniqueAddress("intruso");
  const std::string cases[] = {
      cliente + "\r\nBcc: " + intruso, cliente + "\nBcc: " + intruso,
      cliente + "\r\n\r\n" + intruso,  cliente + "," + intruso,
      cliente + ";" + intruso,         cliente + " " + intruso,
      "Cliente <" + intruso + ">",     cliente + ">\r\nRCPT TO:<" + intruso,
  };
  for (const std::string& observ3 : cases) {
    cupom.OBSERV3 = observ3;
    EXPECT_THROW(EnviaEmail(mail, extrato, cfe, empresa, cupom, true), mail::ESMTPError) << observ3;
  }
  EXPECT_TRUE(MailsTo(server, intruso).empty());
  EXPECT_TRUE(MailsTo(server, cliente).empty());
  EXPECT_TRUE(testutil::AuthAttempts(server, empresa.EMAIL_LOGIN).empty());
}

// Fixture for the support report, sent with the configured Suporte account rather than the
// company's settings.
class RelatorioErroVendaSmtpTest : public EnviaEmailTest {
 protected:
  void SetUp() override {
    EnviaEmailTest::SetUp();
    // The base SetUp may have skipped; config would otherwise be filled for a test that does not
    // run.
    if (IsSkipped()) return;
    // Order of the fields: host, port, sender (User_name), password, recipient (Destinatario) and
    // copy (Copia).
    config.Suporte = {server.Host,     server.PortPlain,         UniqueAddress("sat"),
                      server.Password, UniqueAddress("suporte"), UniqueAddress("copia")};
    config.VerificarCertificado = false;
    resposta.SetRetornoStr(answer);
  }
  // The message field holds <, >, & and quotes so the report's HTML escaping can be checked; the
  // code 06010 shows in the report as 6010.
  const std::string answer = "482910|06010|1085|Erro <assinatura> & \"AC\"|999|Rejeição|";
  TConfigEmail config;
  sat::TPdvSATResposta resposta;
};

TEST_F(RelatorioErroVendaSmtpTest, SupportGetsOneReportWithTheCodeTextsAndTheEscapedAnswer) {
  const std::string fantasia = "Mercado Irmãos & Filhos <Centro>";
  config.VerificarCertificado = true;  // STARTTLS taken because it is offered goes unchecked
  for (const auto& port : {server.PortPlain, server.PortStartTls}) {
    config.Suporte.Port = port;
    config.Suporte.Destinatario = UniqueAddress("suporte");
    // True means the report went out; both ports must deliver one mail each to a fresh
    // Destinatario.
    ASSERT_TRUE(EnviarRelatorioErroVenda(mail, config, fantasia, resposta, answer, 152, "1"));
    const auto mails = MailsTo(server, config.Suporte.Destinatario);
    ASSERT_EQ(mails.size(), 1u);
    const auto& e = mails[0].Envelope;
    // STARTTLS is taken whenever the server offers it.
    EXPECT_EQ(e["tls"], port == server.PortStartTls);
    EXPECT_EQ(e["mail_from"], config.Suporte.User_name);
    EXPECT_EQ(e["rcpt_tos"],
              nlohmann::json::array({config.Suporte.Destinatario, config.Suporte.Copia}));
    // Copia is only an envelope recipient: it appears nowhere in the raw message, headers
    // included.
    EXPECT_EQ(mails[0].Raw.find(config.Suporte.Copia), std::string::npos);
    const auto& d = mails[0].Decoded;
    EXPECT_EQ(d["subject"], "Erro SAT (kVeta) - Empresa: " + fantasia);
    EXPECT_EQ(d["from_name"], fantasia);
    const std::string html = d["html"];
    // FirstMissingInOrder gives "" when every piece appears in this order: heading, texts for
    // 1085, 999 and 6010, separator, the escaped raw answer, then the sale number 152.
    EXPECT_EQ(
        testutil::FirstMissingInOrder(
            html, {"Venda com erro! ",
                   "1085 - Erro Assinatura do Aplicativo Comercial não confere com o "
                   "registro do SAT",
                   "999 - Rejeição: Erro não catalogado", "6010 - Erro de validação do conteúdo.",
                   "<br><br><hr><br>", "Erro &lt;assinatura&gt; &amp; &quot;AC&quot;", "152"}),
        "")
        << html;
  }
}

// EnviarRelatorioErroVenda returns false instead of throwing; with the wrong password exactly one
// AUTH is recorded, so a refused login is not retried.
TEST_F(RelatorioErroVendaSmtpTest, FailuresAreSwallowed) {
  // A refused password, and a server that is down.
  config.Suporte.Password = "errada";
  EXPECT_FALSE(EnviarRelatorioErroVenda(mail, config, "Loja", resposta, answer, 1, "1"));
  EXPECT_EQ(testutil::AuthAttempts(server, config.Suporte.User_name).size(), 1u);
  // Nothing listens on port 1; neither call delivers anything to Destinatario.
  config.Suporte.Port = "1";
  EXPECT_FALSE(EnviarRelatorioErroVenda(mail, config, "Loja", resposta, answer, 1, "1"));
  EXPECT_TRUE(MailsTo(server, config.Suporte.Destinatario).empty());
}

}  // namespace
}  // namespace tarvik::model
