/*
 * Runs SAT commands in a worker process through request/reply exchanges with a deadline.
 * LoadDLLFunctions starts the worker and has it load the library. Chamar sends one command and
 * waits up to its row's limit. UnLoadDLLFunctions asks the worker to release the library and waits
 * for it to end. A timeout, a closed channel or a malformed reply drops the worker, but carregado_
 * stays set, so the next call restarts it.
 */
#include "sat/driver_processo.h"

#include <chrono>
#include <utility>

#include "sat/erro.h"
#include "sat/protocolo_processo.h"

namespace tarvik::sat {
namespace {

using platform::ChildProcess;

ChildProcess::Deadline Vencimento(int segundos) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
}

}  // namespace

TPdvSATProcesso::TPdvSATProcesso(TPdvSATModelo modelo, TPdvSATProcessoConfig config)
    : modelo_(modelo), config_(std::move(config)) {}

TPdvSATProcesso::~TPdvSATProcesso() { UnLoadDLLFunctions(); }

void TPdvSATProcesso::LoadDLLFunctions(const std::string& nome_dll) {
  // The same library with a live worker needs nothing. In any other case the old worker is stopped
  // first.
  if (carregado_ && processo_ && nome_dll == nome_dll_) return;
  UnLoadDLLFunctions();
  nome_dll_ = nome_dll;
  IniciarProcesso();
  carregado_ = true;
}

void TPdvSATProcesso::UnLoadDLLFunctions() {
  carregado_ = false;
  if (!processo_) return;
  // processo_ is emptied before the worker is contacted, so a failure here still leaves the driver
  // unloaded.
  std::unique_ptr<ChildProcess> processo = std::move(processo_);
  auto prazo = Vencimento(config_.LimiteComando());
  processo::Escritor pedido(processo::kDescarregar);
  char cabecalho[processo::kTamanhoCabecalho];
  // The reply (or its absence) only tells when to stop waiting.
  if (processo->Write(pedido.Mensagem(), prazo) == ChildProcess::Status::kOk)
    processo->Read(cabecalho, sizeof cabecalho, prazo);
  // Finish shares the request's deadline, the ordinary command limit.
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
    // An error reply from the worker does not drop it inside Trocar, so the reset here leaves no
    // half-loaded worker.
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
  auto prazo = Vencimento(limite);
  auto falhou = [&](ChildProcess::Status status) {
    // Only a timeout or a closed channel drops the worker; any other status lets the exchange go
    // on.
    if (status == ChildProcess::Status::kTimedOut) Abandonar(nao_respondeu);
    if (status == ChildProcess::Status::kClosed) Abandonar(terminou);
  };
  falhou(processo_->Write(pedido, prazo));
  char cabecalho[processo::kTamanhoCabecalho];
  falhou(processo_->Read(cabecalho, sizeof cabecalho, prazo));
  uint32_t tamanho = processo::TamanhoCorpo(cabecalho);
  // An empty or oversized body is treated like a crash, and the limit also caps the allocation
  // below.
  if (tamanho == 0 || tamanho > processo::kTamanhoMaximo) Abandonar(terminou);
  std::string corpo(tamanho, '\0');
  falhou(processo_->Read(corpo.data(), corpo.size(), prazo));

  processo::Leitor resposta(corpo);
  std::string texto = resposta.Texto();
  // An error reply keeps the worker, because it reports the library's failure, not a broken
  // channel.
  if (resposta.tipo() == processo::kErro) throw EPdvSATErro(texto);
  if (resposta.tipo() != processo::kResposta) Abandonar(terminou);
  return texto;
}

std::string TPdvSATProcesso::Chamar(Comando comando, Argumentos argumentos) {
  // A call made before LoadDLLFunctions fails with the same text as an unresolved export.
  if (!carregado_)
    throw EPdvSATErro("Erro ao carregar a função: " + std::string(Descricao(comando).nome) +
                      " na Biblioteca: " + nome_dll_);
  // A worker dropped by an earlier failure is started again here and loads the library again.
  if (!processo_) IniciarProcesso();
  // The sale gets LimiteVenda and every other command LimiteComando.
  return Trocar(processo::PedidoComando(comando, argumentos).Mensagem(), config_.Limite(comando));
}

}  // namespace tarvik::sat
