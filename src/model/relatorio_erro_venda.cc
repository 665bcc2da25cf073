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
  const int erro = resposta.codigoDeErro();
  const int sefaz = resposta.codigoSEFAZ();
  const int retorno = resposta.codigoDeRetorno();
  return "Venda com erro! <br><b>Erro: </b></br>" + std::to_string(erro) + " - " +
         sat::MotivoInvalidoVenda(erro) + "<br><b>Rejeição: </b></br>" + std::to_string(sefaz) +
         " - " + sat::MotivocStat(sefaz) + "<br><b>Retorno: </b>" + std::to_string(retorno) +
         " - " + sat::MensagemCodigoRetorno(retorno) + "<br><br><hr><br>" +
         "<b>Resposta do SAT: </b>" + base::EscapeMarkup(retorno_venda) + "<br><b>Venda: </b>" +
         std::to_string(codmov) + "<br><b>Empresa: </b>" + base::EscapeMarkup(cod_empresa);
}

bool EnviarRelatorioErroVenda(mail::TPdvMail& PdvMail1, const TConfigEmail& config,
                              const std::string& fantasia, const sat::TPdvSATResposta& resposta,
                              const std::string& retorno_venda, int32_t codmov,
                              const std::string& cod_empresa) noexcept {
  const TSuporte& suporte = config.Suporte;
  try {
    if (base::Trim(suporte.Host).empty() || base::Trim(suporte.User_name).empty() ||
        base::Trim(suporte.Destinatario).empty())
      return false;
    PdvMail1.Clear();
    PdvMail1.From = suporte.User_name;
    PdvMail1.FromName = fantasia;
    PdvMail1.Host = suporte.Host;
    PdvMail1.Port = suporte.Port;
    PdvMail1.SetSSL = false;
    PdvMail1.SetTLS = false;
    PdvMail1.VerificarCertificado = config.VerificarCertificado;
    PdvMail1.Username = suporte.User_name;
    PdvMail1.Password = suporte.Password;
    PdvMail1.IsHTML = true;
    PdvMail1.AddAddress(suporte.Destinatario);
    if (!base::Trim(suporte.Copia).empty()) PdvMail1.AddBCC(suporte.Copia);
    PdvMail1.Subject = AssuntoRelatorioErroVenda(fantasia);
    PdvMail1.Body = CorpoRelatorioErroVenda(resposta, retorno_venda, codmov, cod_empresa);
    PdvMail1.Send();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tarvik::model
