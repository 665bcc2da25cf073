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

 private:
  // Waits for the answer at most the limit of the command's row.
  std::string Chamar(Comando comando, Argumentos argumentos) override;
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
