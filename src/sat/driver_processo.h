// The driver that keeps the SAT vendor library out of this process: a worker
// process (tarvik-sat-worker) loads it and makes the calls, one at a time, over a
// private channel. A command that outlives its time limit, or a worker that dies
// inside a call, costs that command only: the worker is ended, the command raises
// EPdvSATErro, and the next command starts a fresh worker that loads the library
// again.
#pragma once

#include <memory>
#include <string>

#include "platform/child_process.h"
#include "sat/config_processo.h"
#include "sat/driver.h"

namespace tarvik::sat {

class TPdvSATProcesso : public TPdvSATClass {
 public:
  TPdvSATProcesso(TPdvSATModelo modelo, TPdvSATProcessoConfig config);
  ~TPdvSATProcesso() override;

  std::string ModeloStr() const override { return NomeModelo(modelo_); }

  // Starts a worker that loads the library; its failure raises the worker's
  // error ("Arquivo não encontrado: ", "Erro ao carregar a função: ").
  void LoadDLLFunctions(const std::string& nome_dll) override;
  // Lets the worker release the library and end.
  void UnLoadDLLFunctions() override;
  // The settings from the next call on.
  void Configurar(const TPdvSATProcessoConfig& config) override { config_ = config; }

  std::string AssociarAssinatura(int s, const std::string& cod, const std::string& CNPJvalue,
                                 const std::string& assinaturaCNPJs) override;
  std::string AtivarSAT(int s, int subComando, const std::string& cod, const std::string& CNPJ,
                        int cUF) override;
  std::string AtualizarSoftwareSAT(int s, const std::string& cod) override;
  std::string BloquearSAT(int s, const std::string& cod) override;
  std::string CancelarUltimaVenda(int s, const std::string& cod, const std::string& chave,
                                  const std::string& dadosCancelamento) override;
  std::string ComunicarCertificadoICPBRASIL(int s, const std::string& cod,
                                            const std::string& certificado) override;
  std::string ConfigurarInterfaceDeRede(int s, const std::string& cod,
                                        const std::string& dadosConfiguracao) override;
  std::string ConsultarNumeroSessao(int s, const std::string& cod, int cNumeroDeSessao) override;
  std::string ConsultarSAT(int s) override;
  std::string ConsultarStatusOperacional(int s, const std::string& cod) override;
  std::string ConsultarUltimaSessaoFiscal(int s, const std::string& cod) override;
  std::string DesbloquearSAT(int s, const std::string& cod) override;
  std::string EnviarDadosVenda(int s, const std::string& cod,
                               const std::string& dadosVenda) override;
  std::string ExtrairLogs(int s, const std::string& cod) override;
  std::string TesteFimAFim(int s, const std::string& cod, const std::string& dadosVenda) override;
  std::string TrocarCodigoDeAtivacao(int s, const std::string& codigoDeAtivacaoOuEmergencia,
                                     int opcao, const std::string& novoCodigo) override;

 private:
  // Calls export `e` in the worker with `args`, waiting at most `limite` seconds.
  template <typename... Args>
  std::string Chamar(int e, int limite, const Args&... args);
  // Starts the worker and has it load the library.
  void IniciarProcesso();
  // Sends `pedido` and gives the answer of the reply; raises its error.
  std::string Trocar(const std::string& pedido, int limite);
  // Ends the worker and raises `mensagem`.
  [[noreturn]] void Abandonar(const std::string& mensagem);

  const TPdvSATModelo modelo_;
  TPdvSATProcessoConfig config_;
  std::string nome_dll_;
  bool carregado_ = false;  // between LoadDLLFunctions and UnLoadDLLFunctions
  std::unique_ptr<platform::ChildProcess> processo_;
};

}  // namespace tarvik::sat
