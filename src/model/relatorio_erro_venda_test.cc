/*
 * Checks the sale report's body, with its codes, table texts and escaping, and its subject. Checks
 * that a sender with blank or unreachable settings returns false without raising. Checks how the
 * support account and the certificate switch are read from the ini text.
 */
#include "model/relatorio_erro_venda.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "mail/pdv_mail.h"
#include "sat/resposta.h"

namespace tarvik::model {
namespace {

TEST(RelatorioErroVendaTest, BodyHoldsTheThreeCodesWithTheirTextsThenTheEscapedDiagnostic) {
  // The answer is pipe-separated, and the same string is passed both as the parsed response and as
  // the raw diagnostic, so the expected body shows it escaped after the separator.
  const std::string answer = "482910|06010|1085|Erro <validação> & \"assinatura\"|999|Rejeição|";
  sat::TPdvSATResposta resposta;
  resposta.SetRetornoStr(answer);
  EXPECT_EQ(CorpoRelatorioErroVenda(resposta, answer, 152, "1<b>"),
            "Venda com erro! <br><b>Erro: </b></br>1085 - Erro Assinatura do Aplicativo Comercial "
            "não confere com o registro do SAT<br><b>Rejeição: </b></br>999 - Rejeição: Erro "
            "não catalogado<br><b>Retorno: </b>6010 - Erro de validação do conteúdo."
            "<br><br><hr><br><b>Resposta do SAT: </b>482910|06010|1085|Erro &lt;validação&gt; "
            "&amp; &quot;assinatura&quot;|999|Rejeição|<br><b>Venda: </b>152"
            "<br><b>Empresa: </b>1&lt;b&gt;");
}

// A default-constructed response stands for a sale command that failed before any answer, and each
// of its codes prints as 0.
TEST(RelatorioErroVendaTest, NoAnswerGivesZeroCodes) {
  // A sale command that failed before the device answered.
  const sat::TPdvSATResposta resposta;
  const std::string body = CorpoRelatorioErroVenda(resposta, "SAT ocupado!", 7, "2");
  EXPECT_EQ(body.rfind("Venda com erro! <br><b>Erro: </b></br>0 - ", 0), 0u) << body;
  EXPECT_NE(body.find("<br><b>Retorno: </b>0 - "), std::string::npos) << body;
  EXPECT_NE(body.find("<hr><br><b>Resposta do SAT: </b>SAT ocupado!<br>"), std::string::npos);
}

TEST(RelatorioErroVendaTest, SubjectEndsWithTheTradeName) {
  EXPECT_EQ(AssuntoRelatorioErroVenda("Loja Três Irmãos"),
            "Erro SAT (kVeta) - Empresa: Loja Três Irmãos");
}

TEST(RelatorioErroVendaTest, BlankSettingsSendNothingAndRaiseNothing) {
  sat::TPdvSATResposta resposta;
  resposta.SetRetornoStr("1|06010|1085|x|999|y|");
  const TConfigEmail full = LerConfigEmail(
      base::IniFile::Parse("[Suporte]\r\nHost=127.0.0.1\r\nPort=1\r\nUser_name=sat@example.com\r\n"
                     "Destinatario=suporte@example.com\r\n"));
  // Pointers to members blank each required field in turn with spaces, which shows that the check
  // trims before it tests for empty.
  for (auto blank : {&TSuporte::Host, &TSuporte::User_name, &TSuporte::Destinatario}) {
    TConfigEmail config = full;
    config.Suporte.*blank = "  ";
    mail::TPdvMail mail;
    EXPECT_FALSE(EnviarRelatorioErroVenda(mail, config, "Loja", resposta, "", 1, "1"));
    EXPECT_TRUE(mail.Host.empty()) << "the component was not even filled";
  }
  // Filled settings and a port where nothing listens: refused, swallowed.
  mail::TPdvMail mail;
  // A zero retry pause keeps the refused connection from slowing the test.
  mail.RetryPause = std::chrono::milliseconds(0);
  EXPECT_FALSE(EnviarRelatorioErroVenda(mail, full, "Loja", resposta, "", 1, "1"));
  // Host being set shows that the component was filled and the send was attempted before the
  // failure was swallowed.
  EXPECT_EQ(mail.Host, "127.0.0.1");
}

TEST(ConfigEmailTest, ReadsTheSupportAccountAndTheCertificateSwitch) {
  const TConfigEmail none = LerConfigEmail(base::IniFile::Parse(""));
  EXPECT_EQ(none.Suporte.Host, "");
  // With no settings at all the port defaults to "587" and certificate verification is on.
  EXPECT_EQ(none.Suporte.Port, "587");
  EXPECT_TRUE(none.VerificarCertificado);

  // The lowercase section and key names are still read, so lookup ignores case.
  const TConfigEmail set = LerConfigEmail(base::IniFile::Parse(
      "[suporte]\nhost=smtp.example.com\nPort=2525\nUser_name=sat@example.com\nPassword=p;w\n"
      "Destinatario=a@example.com\nCopia=b@example.com\n[Email]\nVerificarCertificado=n\n"));
  EXPECT_EQ(set.Suporte.Host, "smtp.example.com");
  EXPECT_EQ(set.Suporte.Port, "2525");
  EXPECT_EQ(set.Suporte.User_name, "sat@example.com");
  EXPECT_EQ(set.Suporte.Password, "p;w");
  EXPECT_EQ(set.Suporte.Destinatario, "a@example.com");
  EXPECT_EQ(set.Suporte.Copia, "b@example.com");
  EXPECT_FALSE(set.VerificarCertificado);
  // "nao" leaves verification on, while "n" in the earlier text turned it off.
  EXPECT_TRUE(
      LerConfigEmail(base::IniFile::Parse("[Email]\nVerificarCertificado=nao\n")).VerificarCertificado);
}

}  // namespace
}  // namespace tarvik::model
