/*
 * Sends SOAP requests to the authority's NFe web services over HTTPS with libcurl, presenting the
 * A1 certificate as the TLS client certificate. The constructor opens the certificate once and
 * turns it into the form the loaded TLS layer takes (PKCS#12 under a throwaway password for
 * Schannel, otherwise PEM certificate and key); every call hands those members to libcurl without
 * copying, and the destructor wipes them. Each service builds its message and passes it to Chamar,
 * which classifies how the exchange ended; Interpretar then parses the body only when the
 * authority answered without error.
 */
#include "nfe/cliente_autoridade.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <string_view>

#include "base/base64.h"
#include "base/exceptions.h"
#include "nfe/certificado_a1.h"
#include "nfe/evento_cancelamento.h"
#include "nfe/inutilizacao.h"
#include "nfe/nfe_proc.h"

namespace tarvik::nfe {
namespace {

// Deleter for both libcurl types, so the handle and the header list are freed on every return path
// of Chamar.
struct LiberaCurl {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};

// curl_global_init must run before any easy handle exists; call_once runs it once per process
// however many clients are built or on which threads.
void IniciarCurl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Schannel takes a client certificate only as PKCS#12; OpenSSL takes PEM from memory.
bool TlsPedePkcs12() {
  // Asks the libcurl loaded at run time, so the choice follows the library actually present rather
  // than the headers built against.
  const curl_version_info_data* versao = curl_version_info(CURLVERSION_NOW);
  return versao && versao->ssl_version &&
         std::string_view(versao->ssl_version).starts_with("Schannel");
}

// A password for a PKCS#12 that lives only in this process's memory.
std::string SenhaDescartavel() {
  // 24 random bytes give a 32-character Base64 password; a failed draw throws instead of leaving
  // the PKCS#12 under a predictable password.
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw base::EPdvException("Certificado A1: sem números aleatórios para a senha TLS");
  return base::Base64Encode(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// Returning the full byte count tells libcurl everything was taken; any other count would abort
// the transfer.
size_t Acumular(char* dados, size_t tamanho, size_t quantidade, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

// The call's outcome with the answer read by `ler`; a message of another shape is an error.
template <typename TRetorno, typename TLeitor>
TResultado<TRetorno> Interpretar(TDesfecho desfecho, const std::string& erro,
                                 const std::string& corpo, TLeitor ler) {
  TResultado<TRetorno> resultado{desfecho, erro, {}};
  // An outcome other than Respondida, or a SOAP Fault already in `erro`, is returned without
  // parsing the body.
  if (!resultado.Ok()) return resultado;
  try {
    resultado.retorno = ler(corpo);
  } catch (const std::exception& e) {
    // A body of the wrong shape keeps the outcome Respondida with an error, so Ok() is false yet
    // the caller knows the authority did answer.
    resultado.erro = e.what();
  }
  return resultado;
}

std::string Ambiente(const model::TConfigNfce& c) {
  // tpAmb is the enum's integer value.
  return std::to_string(static_cast<int>(c.Ambiente));
}

}  // namespace

const char* TextoDesfecho(TDesfecho desfecho) {
  switch (desfecho) {
    case TDesfecho::Respondida:
      return "respondida";
    case TDesfecho::NaoEnviada:
      return "não enviada";
    case TDesfecho::Incerta:
      return "resultado desconhecido";
  }
  // Reached only for a value outside the enum.
  return "";
}

// A TempoLimite of zero or less falls back to 15 seconds.
TClienteAutoridade::TClienteAutoridade(const model::TConfigNfce& config)
    : config_(config),
      limite_(std::chrono::seconds(config.TempoLimite > 0 ? config.TempoLimite : 15)),
      certificado_(std::make_unique<TCertificadoA1>(
          TCertificadoA1::Carregar(config.Certificado, config.SenhaCertificado))) {
  // Dropped from this object's copy of the config once the certificate is open.
  config_.SenhaCertificado.clear();  // used once, to open the file
  IniciarCurl();
  if (TlsPedePkcs12()) {
    tipo_certificado_ = "P12";
    senha_tls_ = SenhaDescartavel();
    certificado_tls_ = certificado_->Pkcs12(senha_tls_);
  } else {
    tipo_certificado_ = "PEM";
    certificado_tls_ = certificado_->CertificadoPem();
    chave_tls_ = certificado_->ChavePem();
  }
}

TClienteAutoridade::~TClienteAutoridade() {
  // The TLS material is overwritten before the strings release it; members left empty by the other
  // branch have size 0 and are untouched.
  for (std::string* segredo : {&certificado_tls_, &chave_tls_, &senha_tls_})
    OPENSSL_cleanse(segredo->data(), segredo->size());
}

TClienteAutoridade::TResposta TClienteAutoridade::Chamar(TServicoNfe servico,
                                                         const std::string& url,
                                                         const std::string& mensagem) {
  // An empty URL fails before any network work, so the request is certainly unsent.
  if (url.empty())
    return {TDesfecho::NaoEnviada,
            std::string("endereço de ") + NomeServico(servico) + " não configurado", ""};
  std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
  if (!curl) return {TDesfecho::NaoEnviada, "libcurl não iniciou", ""};
  // Kept in a local that lives until curl_easy_perform returns, because CURLOPT_POSTFIELDS only
  // points at the body and does not copy it.
  const std::string corpo = EnvelopeSoap(servico, mensagem);
  std::unique_ptr<curl_slist, LiberaCurl> cabecalhos(
      curl_slist_append(nullptr, ("Content-Type: " + TipoConteudoSoap(servico)).c_str()));
  std::string resposta;
  char erro[CURL_ERROR_SIZE] = {};
  // At least one second, used both for connecting and for the whole transfer: LimitarTempo(200ms)
  // gives 1000, the 15-second default gives 15000.
  const long limite = static_cast<long>(std::max<int64_t>(1000, limite_.count()));
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only HTTPS is allowed, so a misconfigured http URL fails instead of sending the note in the
  // clear.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // Without signals libcurl's time limits can run on any thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limite);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limite);
  // TLS 1.2 is the lowest version accepted; peer and host name are both verified.
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!config_.ACAutoridade.empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, config_.ACAutoridade.c_str());
  // The A1's certificate and key go to libcurl from memory: no copy of the key on disk.
  curl_blob certificado{certificado_tls_.data(), certificado_tls_.size(), CURL_BLOB_NOCOPY};
  // CURL_BLOB_NOCOPY points into members that live as long as this object, which outlives the
  // call.
  curl_blob chave{chave_tls_.data(), chave_tls_.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, tipo_certificado_.c_str());
  curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certificado);
  // On the PKCS#12 path the key is inside the certificate blob and is unlocked with senha_tls_; on
  // the PEM path it goes as its own blob.
  if (chave_tls_.empty()) {
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, senha_tls_.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &chave);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumular);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
  // libcurl writes a detailed message here on failure; curl_easy_strerror is used when it stays
  // empty.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);

  CURLcode codigo = curl_easy_perform(c);
  if (codigo != CURLE_OK) {
    // Nothing of the request left this process unless the connection got as far as
    // writing it: only then may the authority have acted on it.
    long enviado = 0;
    // Bytes of the request already written; any at all makes the outcome Incerta rather than
    // NaoEnviada.
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &enviado);
    std::string texto =
        std::string(NomeServico(servico)) + ": " + (erro[0] ? erro : curl_easy_strerror(codigo));
    return {enviado > 0 ? TDesfecho::Incerta : TDesfecho::NaoEnviada, texto, ""};
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  try {
    // The body is read before the status is checked, so a non-200 answer whose SOAP Fault cannot
    // be read reports that Fault's text through the exception; every outcome past perform is
    // Respondida.
    std::string resultado = ResultadoSoap(resposta);
    if (status != 200)
      return {TDesfecho::Respondida, "HTTP " + std::to_string(status) + " com resposta", ""};
    return {TDesfecho::Respondida, "", resultado};
  } catch (const std::exception& e) {
    return {TDesfecho::Respondida, "HTTP " + std::to_string(status) + ": " + e.what(), ""};
  }
}

TResultado<TAutorizacao> TClienteAutoridade::Autorizar(const std::string& nfe) {
  const std::string texto = TextoDaNFe(nfe);
  const std::string mensagem =
      "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>" +
      std::to_string(std::time(nullptr)) + "</idLote><indSinc>1</indSinc>" + texto + "</enviNFe>";
  TResposta resposta = Chamar(TServicoNfe::Autorizacao, config_.URLAutorizacao, mensagem);
  return Interpretar<TAutorizacao>(resposta.desfecho, resposta.erro, resposta.corpo,
                                   [&texto](const std::string& corpo) {
                                     // The note's text is kept by reference because nfeProc joins
                                     // it with the protocol's text.
                                     TAutorizacao autorizacao{LerRetEnviNFe(corpo), ""};
                                     const auto& prot = autorizacao.ret.protNFe;
                                     if (prot && (prot->cStat == 100 || prot->cStat == 150))
                                       autorizacao.nfeProc = ComporNfeProc(texto, prot->texto);
                                     return autorizacao;
                                   });
}

TResultado<TRetConsSitNFe> TClienteAutoridade::Consultar(const std::string& chave) {
  const std::string mensagem =
      "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
      Ambiente(config_) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave +
      "</chNFe></consSitNFe>";
  TResposta resposta = Chamar(TServicoNfe::ConsultaProtocolo, config_.URLConsulta, mensagem);
  return Interpretar<TRetConsSitNFe>(resposta.desfecho, resposta.erro, resposta.corpo,
                                     LerRetConsSitNFe);
}

TResultado<TRetConsStatServ> TClienteAutoridade::Status() {
  const std::string mensagem =
      "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
      Ambiente(config_) + "</tpAmb><cUF>" + std::to_string(config_.UF) +
      "</cUF><xServ>STATUS</xServ></consStatServ>";
  TResposta resposta = Chamar(TServicoNfe::StatusServico, config_.URLStatus, mensagem);
  return Interpretar<TRetConsStatServ>(resposta.desfecho, resposta.erro, resposta.corpo,
                                       LerRetConsStatServ);
}

TResultado<TCancelamentoNFe> TClienteAutoridade::Cancelar(const TEventoCancelamento& evento) {
  // Signing comes first, so an invalid event throws before anything is sent and the same signed
  // text later builds procEventoNFe.
  const std::string assinado = AssinarEventoCancelamento(evento, *certificado_);
  TResposta resposta = Chamar(TServicoNfe::RecepcaoEvento, config_.URLEvento,
                              GerarEnvEvento(assinado, std::time(nullptr)));
  return Interpretar<TCancelamentoNFe>(
      resposta.desfecho, resposta.erro, resposta.corpo, [&assinado](const std::string& corpo) {
        TCancelamentoNFe cancelamento{LerRetEnvEvento(corpo), ""};
        if (cancelamento.ret.Registrado())
          cancelamento.procEventoNFe =
              ComporProcEventoNFe(assinado, cancelamento.ret.retEvento->texto);
        return cancelamento;
      });
}

TResultado<TInutilizacaoNFe> TClienteAutoridade::Inutilizar(const TInutilizacao& inutilizacao) {
  const std::string assinado = AssinarInutNFe(inutilizacao, *certificado_);
  // The signed inutNFe itself is the message, with no wrapper around it.
  TResposta resposta = Chamar(TServicoNfe::Inutilizacao, config_.URLInutilizacao, assinado);
  return Interpretar<TInutilizacaoNFe>(
      resposta.desfecho, resposta.erro, resposta.corpo, [&assinado](const std::string& corpo) {
        TInutilizacaoNFe resultado{LerRetInutNFe(corpo), ""};
        if (resultado.ret.Homologada())
          resultado.procInutNFe = ComporProcInutNFe(assinado, resultado.ret.texto);
        return resultado;
      });
}

}  // namespace tarvik::nfe
