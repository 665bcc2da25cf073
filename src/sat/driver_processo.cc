#include "sat/driver_processo.h"

#include <chrono>
#include <utility>

#include "sat/driver_dinamico.h"
#include "sat/erro.h"
#include "sat/protocolo_processo.h"

namespace tarvik::sat {
namespace {

using Dinamico = TPdvSATDinamico;
using platform::ChildProcess;

void Acrescentar(processo::Escritor& pedido, int valor) { pedido.Inteiro(valor); }
void Acrescentar(processo::Escritor& pedido, const std::string& texto) { pedido.Texto(texto); }

ChildProcess::Deadline Prazo(int segundos) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
}

}  // namespace

TPdvSATProcesso::TPdvSATProcesso(TPdvSATModelo modelo, TPdvSATProcessoConfig config)
    : modelo_(modelo), config_(std::move(config)) {}

TPdvSATProcesso::~TPdvSATProcesso() { UnLoadDLLFunctions(); }

void TPdvSATProcesso::LoadDLLFunctions(const std::string& nome_dll) {
  if (carregado_ && processo_ && nome_dll == nome_dll_) return;
  UnLoadDLLFunctions();
  nome_dll_ = nome_dll;
  IniciarProcesso();
  carregado_ = true;
}

void TPdvSATProcesso::UnLoadDLLFunctions() {
  carregado_ = false;
  if (!processo_) return;
  std::unique_ptr<ChildProcess> processo = std::move(processo_);
  auto prazo = Prazo(config_.LimiteComando());
  processo::Escritor pedido(processo::kDescarregar);
  char cabecalho[processo::kTamanhoCabecalho];
  // The reply (or its absence) only tells when to stop waiting.
  if (processo->Write(pedido.Mensagem(), prazo) == ChildProcess::Status::kOk)
    processo->Read(cabecalho, sizeof cabecalho, prazo);
  processo->Finish(prazo);
}

void TPdvSATProcesso::IniciarProcesso() {
  std::filesystem::path programa = config_.ProgramaProcesso();
  std::string erro;
  processo_ = ChildProcess::Start(programa, &erro);
  if (!processo_)
    throw EPdvSATErro("Erro ao iniciar o processo do SAT: " + programa.string() + ": " + erro);
  processo::Escritor pedido(processo::kCarregar);
  pedido.Inteiro(static_cast<int>(modelo_)).Texto(nome_dll_);
  try {
    Trocar(pedido.Mensagem(), config_.LimiteComando());
  } catch (...) {
    processo_.reset();
    throw;
  }
}

void TPdvSATProcesso::Abandonar(const std::string& mensagem) {
  processo_.reset();
  throw EPdvSATErro(mensagem);
}

std::string TPdvSATProcesso::Trocar(const std::string& pedido, int limite) {
  const std::string nao_respondeu = "O SAT não respondeu em " + std::to_string(limite) + " s";
  const char* terminou = "A biblioteca do SAT terminou inesperadamente";
  auto prazo = Prazo(limite);
  auto falhou = [&](ChildProcess::Status status) {
    if (status == ChildProcess::Status::kTimedOut) Abandonar(nao_respondeu);
    if (status == ChildProcess::Status::kClosed) Abandonar(terminou);
  };
  falhou(processo_->Write(pedido, prazo));
  char cabecalho[processo::kTamanhoCabecalho];
  falhou(processo_->Read(cabecalho, sizeof cabecalho, prazo));
  uint32_t tamanho = processo::TamanhoCorpo(cabecalho);
  if (tamanho == 0 || tamanho > processo::kTamanhoMaximo) Abandonar(terminou);
  std::string corpo(tamanho, '\0');
  falhou(processo_->Read(corpo.data(), corpo.size(), prazo));

  processo::Leitor resposta(corpo);
  std::string texto = resposta.Texto();
  if (resposta.tipo() == processo::kErro) throw EPdvSATErro(texto);
  if (resposta.tipo() != processo::kResposta) Abandonar(terminou);
  return texto;
}

template <typename... Args>
std::string TPdvSATProcesso::Chamar(int e, int limite, const Args&... args) {
  if (!carregado_)
    throw EPdvSATErro("Erro ao carregar a função: " +
                      std::string(Dinamico::ExportName(static_cast<Dinamico::Export>(e))) +
                      " na Biblioteca: " + nome_dll_);
  if (!processo_) IniciarProcesso();
  processo::Escritor pedido(static_cast<uint8_t>(e));
  (Acrescentar(pedido, args), ...);
  return Trocar(pedido.Mensagem(), limite);
}

std::string TPdvSATProcesso::AssociarAssinatura(int s, const std::string& cod,
                                                const std::string& CNPJvalue,
                                                const std::string& assinaturaCNPJs) {
  return Chamar(Dinamico::kAssociarAssinatura, config_.LimiteComando(), s, cod, CNPJvalue,
                assinaturaCNPJs);
}
std::string TPdvSATProcesso::AtivarSAT(int s, int subComando, const std::string& cod,
                                       const std::string& CNPJ, int cUF) {
  return Chamar(Dinamico::kAtivarSAT, config_.LimiteComando(), s, subComando, cod, CNPJ, cUF);
}
std::string TPdvSATProcesso::AtualizarSoftwareSAT(int s, const std::string& cod) {
  return Chamar(Dinamico::kAtualizarSoftwareSAT, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::BloquearSAT(int s, const std::string& cod) {
  return Chamar(Dinamico::kBloquearSAT, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::CancelarUltimaVenda(int s, const std::string& cod,
                                                 const std::string& chave,
                                                 const std::string& dadosCancelamento) {
  return Chamar(Dinamico::kCancelarUltimaVenda, config_.LimiteComando(), s, cod, chave,
                dadosCancelamento);
}
std::string TPdvSATProcesso::ComunicarCertificadoICPBRASIL(int s, const std::string& cod,
                                                           const std::string& certificado) {
  return Chamar(Dinamico::kComunicarCertificadoICPBRASIL, config_.LimiteComando(), s, cod,
                certificado);
}
std::string TPdvSATProcesso::ConfigurarInterfaceDeRede(int s, const std::string& cod,
                                                       const std::string& dadosConfiguracao) {
  return Chamar(Dinamico::kConfigurarInterfaceDeRede, config_.LimiteComando(), s, cod,
                dadosConfiguracao);
}
std::string TPdvSATProcesso::ConsultarNumeroSessao(int s, const std::string& cod,
                                                   int cNumeroDeSessao) {
  return Chamar(Dinamico::kConsultarNumeroSessao, config_.LimiteComando(), s, cod, cNumeroDeSessao);
}
std::string TPdvSATProcesso::ConsultarSAT(int s) {
  return Chamar(Dinamico::kConsultarSAT, config_.LimiteComando(), s);
}
std::string TPdvSATProcesso::ConsultarStatusOperacional(int s, const std::string& cod) {
  return Chamar(Dinamico::kConsultarStatusOperacional, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::ConsultarUltimaSessaoFiscal(int s, const std::string& cod) {
  return Chamar(Dinamico::kConsultarUltimaSessaoFiscal, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::DesbloquearSAT(int s, const std::string& cod) {
  return Chamar(Dinamico::kDesbloquearSAT, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::EnviarDadosVenda(int s, const std::string& cod,
                                              const std::string& dadosVenda) {
  return Chamar(Dinamico::kEnviarDadosVenda, config_.LimiteVenda(), s, cod, dadosVenda);
}
std::string TPdvSATProcesso::ExtrairLogs(int s, const std::string& cod) {
  return Chamar(Dinamico::kExtrairLogs, config_.LimiteComando(), s, cod);
}
std::string TPdvSATProcesso::TesteFimAFim(int s, const std::string& cod,
                                          const std::string& dadosVenda) {
  return Chamar(Dinamico::kTesteFimAFim, config_.LimiteComando(), s, cod, dadosVenda);
}
std::string TPdvSATProcesso::TrocarCodigoDeAtivacao(int s,
                                                    const std::string& codigoDeAtivacaoOuEmergencia,
                                                    int opcao, const std::string& novoCodigo) {
  return Chamar(Dinamico::kTrocarCodigoDeAtivacao, config_.LimiteComando(), s,
                codigoDeAtivacaoOuEmergencia, opcao, novoCodigo);
}

}  // namespace tarvik::sat
