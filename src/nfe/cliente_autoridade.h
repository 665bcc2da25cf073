// The client of the authority's web services: SOAP 1.2 over HTTPS with libcurl, the A1
// certificate as the TLS client certificate, the server checked against ACAutoridade (or
// the system's store), TempoLimite as the limit of each whole call.
//
// Every call says how it ended, because a resend depends on it:
//  - Respondida: the authority answered (a message, or a SOAP Fault in `erro`);
//  - NaoEnviada: no connection or handshake; the authority never saw the request;
//  - Incerta: the request may have reached it and the answer was lost (time limit, dropped
//    connection): ask NFeConsultaProtocolo4 before doing anything else with that number.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "model/config_nfce.h"
#include "nfe/retornos.h"
#include "nfe/soap.h"

namespace tarvik::nfe {

class TCertificadoA1;
struct TEventoCancelamento;
struct TInutilizacao;

enum class TDesfecho { Respondida, NaoEnviada, Incerta };

template <typename TRetorno>
struct TResultado {
  TDesfecho desfecho = TDesfecho::NaoEnviada;
  std::string erro;  // why there is no `retorno`; never holds the certificate's password
  TRetorno retorno;
  bool Ok() const { return desfecho == TDesfecho::Respondida && erro.empty(); }
};

struct TAutorizacao {
  TRetEnviNFe ret;
  std::string nfeProc;  // when protNFe cStat is 100 or 150
};

struct TCancelamentoNFe {
  TRetEnvEvento ret;
  std::string procEventoNFe;  // when the event was registered (135, 136, 155)
};

struct TInutilizacaoNFe {
  TRetInutNFe ret;
  std::string procInutNFe;  // when homologated (102)
};

class TClienteAutoridade {
 public:
  // Opens the A1 certificate; throws base::EPdvException when it cannot.
  explicit TClienteAutoridade(const model::TConfigNfce& config);
  ~TClienteAutoridade();

  // Sends one signed NFe (its file's text) to URLAutorizacao, synchronous lot.
  TResultado<TAutorizacao> Autorizar(const std::string& nfe);
  TResultado<TRetConsSitNFe> Consultar(const std::string& chave);
  TResultado<TRetConsStatServ> Status();
  // Signs and sends the cancellation event to URLEvento; raises base::EPdvException,
  // sending nothing, when the event is invalid (xJust).
  TResultado<TCancelamentoNFe> Cancelar(const TEventoCancelamento& evento);
  // Signs and sends the voiding of a range to URLInutilizacao; raises base::EPdvException,
  // sending nothing, when the request is invalid (ConferirInutilizacao).
  TResultado<TInutilizacaoNFe> Inutilizar(const TInutilizacao& inutilizacao);

  // The A1 certificate the calls present (and notes are signed with).
  const TCertificadoA1& Certificado() const { return *certificado_; }
  // The limit of each following call, instead of TempoLimite (at least one second).
  void LimitarTempo(std::chrono::milliseconds limite) { limite_ = limite; }

 private:
  struct TResposta {
    TDesfecho desfecho;
    std::string erro, corpo;
  };
  TResposta Chamar(TServicoNfe servico, const std::string& url, const std::string& mensagem);

  model::TConfigNfce config_;
  std::chrono::milliseconds limite_;
  std::unique_ptr<TCertificadoA1> certificado_;
  // The A1 as libcurl's TLS layer takes it, in memory only: PEM certificate and key,
  // or (Schannel) one PKCS#12 under a password made for this object.
  std::string tipo_certificado_, certificado_tls_, chave_tls_, senha_tls_;
};

const char* TextoDesfecho(TDesfecho desfecho);

}  // namespace tarvik::nfe
