#include "servidor.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>

#include "coupon_writer.h"
#include "cripto.h"
#include "xml.h"

namespace autorizador {
namespace {

constexpr const char* kNsSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

struct TServico {
  const char* nome;
  const char* operacao;
};
// The expected action of each route is the wsdl namespace, the service name, a slash and the
// operation.
const TServico kServicos[] = {
    {"NFeAutorizacao4", "nfeAutorizacaoLote"},   {"NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
    {"NFeConsultaProtocolo4", "nfeConsultaNF"},  {"NFeStatusServico4", "nfeStatusServicoNF"},
    {"NFeRecepcaoEvento4", "nfeRecepcaoEvento"}, {"NFeInutilizacao4", "nfeInutilizacaoNF"},
};

std::string Envelope(const std::string& corpo) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>" +
         corpo + "</soap12:Body></soap12:Envelope>";
}

void Falha(httplib::Response& res, const char* codigo, const std::string& texto) {
  res.status = 500;
  res.set_content(
      Envelope("<soap12:Fault><soap12:Code><soap12:Value>soap12:" + std::string(codigo) +
               "</soap12:Value></soap12:Code><soap12:Reason><soap12:Text "
               "xml:lang=\"pt-BR\">" +
               satemu::Escape(texto, false) + "</soap12:Text></soap12:Reason></soap12:Fault>"),
      "application/soap+xml; charset=utf-8");
}

// The action parameter of the Content-Type, "" when absent.
std::string Acao(const std::string& tipo) {
  // For 'application/soap+xml; charset=utf-8; action="X"' the result is X: the value ends at the
  // next ';' and one pair of surrounding quotes is removed.
  size_t inicio = tipo.find("action=");
  if (inicio == std::string::npos) return "";
  std::string acao = tipo.substr(inicio + 7);
  size_t fim = acao.find(';');
  if (fim != std::string::npos) acao.resize(fim);
  if (acao.size() >= 2 && acao.front() == '"' && acao.back() == '"')
    acao = acao.substr(1, acao.size() - 2);
  return acao;
}

std::string CnpjDoCliente(const httplib::Request& req) {
  if (!req.ssl) return "";
  // The get1 call returns a counted reference, which must be released after reading the CNPJ.
  X509* certificado = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl));
  std::string cnpj = CnpjDoCertificado(certificado);
  X509_free(certificado);
  return cnpj;
}

// Any failed load returns false, which leaves the server invalid and makes Iniciar report the
// certificate error; clients must present a certificate that verifies against the AC file.
bool PrepararTls(SSL_CTX& ctx, const TConfiguracao& c) {
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(&ctx, c.Certificado.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(&ctx, c.Chave.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(&ctx) != 1 ||
      SSL_CTX_load_verify_locations(&ctx, c.AC.c_str(), nullptr) != 1)
    return false;
  SSL_CTX_set_client_CA_list(&ctx, SSL_load_client_CA_file(c.AC.c_str()));
  SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  return true;
}

}  // namespace

TServidor::TServidor(std::filesystem::path ini, TAutoridade& autoridade)
    : ini_(std::move(ini)), autoridade_(autoridade) {}

TServidor::~TServidor() { Parar(); }

bool TServidor::Iniciar(const TConfiguracao& c) {
  auto servidor =
      std::make_unique<httplib::SSLServer>([&c](SSL_CTX& ctx) { return PrepararTls(ctx, c); });
  if (!servidor->is_valid()) {
    std::fprintf(stderr, "autorizador-nfce: certificado, chave ou AC inválidos\n");
    return false;
  }
  for (const TServico& servico : kServicos) {
    const std::string nome = servico.nome;
    const std::string acao = kNsWsdl + nome + "/" + servico.operacao;
    servidor->Post("/ws/" + nome + ".asmx", [this, nome, acao](const httplib::Request& req,
                                                               httplib::Response& res) {
      const std::string tipo = req.get_header_value("Content-Type");
      // Anything but a SOAP 1.2 content type gets 415 with no body.
      if (tipo.rfind("application/soap+xml", 0) != 0) {
        res.status = 415;
        return;
      }
      std::string pedida = Acao(tipo);
      // A missing action is accepted; only a different one is rejected.
      if (!pedida.empty() && pedida != acao)
        return Falha(res, "Sender", "action inválida: " + pedida);
      TConfiguracao c;
      try {
        c = LerConfiguracao(ini_);
      } catch (const std::exception& erro) {
        return Falha(res, "Receiver", erro.what());
      }
      if (c.Falhas.AplicaA(nome) && c.Falhas.AtrasoMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(c.Falhas.AtrasoMs));
      Doc envelope = LerXml(req.body);
      xmlNode* raiz = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
      if (!raiz) return Falha(res, "Sender", "XML mal formado");
      if (!Nome(raiz, "Envelope", kNsSoap)) return Falha(res, "VersionMismatch", "use SOAP 1.2");
      xmlNode* dados = Filho(Filho(raiz, "Body", kNsSoap), "nfeDadosMsg", (kNsWsdl + nome).c_str());
      xmlNode* mensagem = PrimeiroElemento(dados);
      if (!mensagem) return Falha(res, "Sender", "nfeDadosMsg ausente ou vazio");
      // The size passed is the whole request body, which Atender compares with its limit.
      TPedido pedido{nome, mensagem, CnpjDoCliente(req), req.body.size()};
      std::string resposta = autoridade_.Atender(c, pedido);
      if (resposta.empty()) return Falha(res, "Sender", "mensagem não reconhecida");
      if (c.Falhas.AplicaA(nome) && c.Falhas.AtrasoRespostaMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(c.Falhas.AtrasoRespostaMs));
      // Needs the TLS session to reach the socket; without one the answer is sent normally.
      if (c.Falhas.AplicaA(nome) && c.Falhas.DescartarResposta && req.ssl) {
        // Processed and recorded; the client never hears of it.
        ::shutdown(SSL_get_fd(const_cast<SSL*>(req.ssl)), SHUT_RDWR);
        return;
      }
      res.set_content(Envelope("<nfeResultMsg xmlns=\"" + std::string(kNsWsdl) + nome + "\">" +
                               resposta + "</nfeResultMsg>"),
                      "application/soap+xml; charset=utf-8");
    });
  }
  // SO_REUSEADDR only: cpp-httplib's default adds SO_REUSEPORT, which lets a second
  // stand-in share the port and receive half of the first one's requests.
  servidor->set_socket_options([](socket_t socket) {
    int sim = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  });
  // A taken port is reported once per run of failures; avisou_porta_ resets after a successful
  // bind so the next run warns again.
  if (!servidor->bind_to_port("127.0.0.1", c.Porta)) {
    if (!avisou_porta_) std::fprintf(stderr, "autorizador-nfce: porta %d em uso\n", c.Porta);
    avisou_porta_ = true;
    return false;
  }
  avisou_porta_ = false;
  // Set before the thread starts, because the thread reads servidor_.
  servidor_ = std::move(servidor);
  linha_ = std::thread([this] { servidor_->listen_after_bind(); });
  return true;
}

// Returns at once when not started, so the destructor may call it after main already did; the
// stop, join and reset order keeps the thread from using a freed server.
void TServidor::Parar() {
  if (!servidor_) return;
  servidor_->stop();
  if (linha_.joinable()) linha_.join();
  servidor_.reset();
}

}  // namespace autorizador
