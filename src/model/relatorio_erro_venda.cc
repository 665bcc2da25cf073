/*
 * Builds the HTML report of a refused SAT sale or NFC-e note and mails it to the support mailbox.
 * The two body builders and the subject builder are plain string assembly; both senders hand their
 * subject and body to one shared helper, which fills the mail component from the support account
 * and sends. Every path through a sender ends in a boolean and never lets an exception escape.
 */
#include "model/relatorio_erro_venda.h"

#include "base/text.h"
#include "mail/pdv_mail.h"
#include "sat/codigos.h"
#include "sat/resposta.h"

namespace tarvik::model {

std::string AssuntoRelatorioErroVenda(const std::string& fantasia) {
  return "Erro SAT (kVeta) - Empresa: " + fantasia;
}

std::string CorpoRelatorioErroVenda(const sat::TPdvSATResposta& resposta,
                                    const std::string& retorno_venda, int32_t codmov,
                                    const std::string& cod_empresa) {
  // The three codes are read as ints, so a zero-padded field prints without its padding: a return
  // field of 06010 appears as 6010.
  const int erro = resposta.codigoDeErro();
  const int sefaz = resposta.codigoSEFAZ();
  const int retorno = resposta.codigoDeRetorno();
  // Only the raw answer and the company code go through EscapeMarkup; the table texts and the
  // numbers are inserted as they are.
  return "Venda com erro! <br><b>Erro: </b></br>" + std::to_string(erro) + " - " +
         sat::MotivoInvalidoVenda(erro) + "<br><b>Rejeição: </b></br>" + std::to_string(sefaz) +
         " - " + sat::MotivocStat(sefaz) + "<br><b>Retorno: </b>" + std::to_string(retorno) +
         " - " + sat::MensagemCodigoRetorno(retorno) + "<br><br><hr><br>" +
         "<b>Resposta do SAT: </b>" + base::EscapeMarkup(retorno_venda) + "<br><b>Venda: </b>" +
         std::to_string(codmov) + "<br><b>Empresa: </b>" + base::EscapeMarkup(cod_empresa);
}

namespace {

// The report through `PdvMail1` from the support account of `config`; see
// EnviarRelatorioErroVenda.
bool enviar_relatorio(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                      const std::string& fantasia, const std::string& assunto,
                      const std::string& corpo) noexcept {
  const TSuporte& suporte = config.Suporte;
  try {
    // The blank check comes before Clear, so when it fails the component is left untouched; the
    // test relies on Host staying empty.
    if (base::Trim(suporte.Host).empty() || base::Trim(suporte.User_name).empty() ||
        base::Trim(suporte.Destinatario).empty())
      return false;
    PdvMail1.Clear();
    PdvMail1.From = suporte.User_name;
    PdvMail1.FromName = fantasia;
    PdvMail1.Host = suporte.Host;
    PdvMail1.Port = suporte.Port;
    // Both SSL switches are set to false here, whatever the account says.
    PdvMail1.SetSSL = false;
    PdvMail1.SetTLS = false;
    PdvMail1.VerificarCertificado = config.VerificarCertificado;
    PdvMail1.Username = suporte.User_name;
    PdvMail1.Password = suporte.Password;
    PdvMail1.IsHTML = true;
    PdvMail1.AddAddress(suporte.Destinatario);
    // The copy goes as a blind copy, and only when it is not blank.
    if (!base::Trim(suporte.Copia).empty()) PdvMail1.AddBCC(suporte.Copia);
    PdvMail1.Subject = assunto;
    PdvMail1.Body = corpo;
    PdvMail1.Send();
    return true;
  } catch (...) {
    // Any failure from filling or sending the component, of any type, becomes false.
    return false;
  }
}

}  // namespace

bool EnviarRelatorioErroVenda(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                              const std::string& fantasia, const sat::TPdvSATResposta& resposta,
                              const std::string& retorno_venda, int32_t codmov,
                              const std::string& cod_empresa) noexcept {
  // Building the subject and body can itself throw, for example on allocation. Without this try
  // block that would terminate the program, because the function is noexcept.
  try {
    return enviar_relatorio(PdvMail1, config, fantasia, AssuntoRelatorioErroVenda(fantasia),
                            CorpoRelatorioErroVenda(resposta, retorno_venda, codmov, cod_empresa));
  } catch (...) {
    return false;
  }
}

std::string CorpoRelatorioErroNfce(const std::string& chave, const std::string& motivo,
                                   int32_t codmov, const std::string& cod_empresa) {
  return "NFC-e com erro! <br><b>Chave: </b>" + base::EscapeMarkup(chave) +
         "<br><b>Resposta da SEFAZ: </b>" + base::EscapeMarkup(motivo) + "<br><b>Venda: </b>" +
         std::to_string(codmov) + "<br><b>Empresa: </b>" + base::EscapeMarkup(cod_empresa);
}

bool EnviarRelatorioErroNfce(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                             const std::string& fantasia, const std::string& chave,
                             const std::string& motivo, int32_t codmov,
                             const std::string& cod_empresa) noexcept {
  try {
    // The NFC-e subject is built inline, with the same shape as AssuntoRelatorioErroVenda but a
    // different prefix.
    return enviar_relatorio(PdvMail1, config, fantasia, "Erro NFC-e (kVeta) - Empresa: " + fantasia,
                            CorpoRelatorioErroNfce(chave, motivo, codmov, cod_empresa));
  } catch (...) {
    return false;
  }
}

}  // namespace tarvik::model
