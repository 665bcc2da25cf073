// The driver behind TPdvSAT: one per device model. The base class drives no device:
// every command raises. Descendants load the vendor library, in this process
// (TPdvSATDinamico) or in a worker process (TPdvSATProcesso).
#pragma once

#include <string>

#include "sat/modelo.h"

namespace tarvik::sat {

struct TPdvSATProcessoConfig;

class TPdvSATClass {
 public:
  TPdvSATClass() = default;
  virtual ~TPdvSATClass() = default;
  TPdvSATClass(const TPdvSATClass&) = delete;
  TPdvSATClass& operator=(const TPdvSATClass&) = delete;

  virtual std::string ModeloStr() const;

  // Loads the library at `nome_dll` and resolves the exports; releases them.
  virtual void LoadDLLFunctions(const std::string& nome_dll);
  virtual void UnLoadDLLFunctions();

  // The worker's settings as they stand, handed over before every use of the driver;
  // only the worker's driver keeps them.
  virtual void Configurar(const TPdvSATProcessoConfig& processo);

  // The device commands. `s` is the session number, `cod` the activation code;
  // every text is 8-bit; the result is the library's answer, copied.
  virtual std::string AssociarAssinatura(int s, const std::string& cod,
                                         const std::string& CNPJvalue,
                                         const std::string& assinaturaCNPJs);
  virtual std::string AtivarSAT(int s, int subComando, const std::string& cod,
                                const std::string& CNPJ, int cUF);
  virtual std::string AtualizarSoftwareSAT(int s, const std::string& cod);
  virtual std::string BloquearSAT(int s, const std::string& cod);
  virtual std::string CancelarUltimaVenda(int s, const std::string& cod, const std::string& chave,
                                          const std::string& dadosCancelamento);
  virtual std::string ComunicarCertificadoICPBRASIL(int s, const std::string& cod,
                                                    const std::string& certificado);
  virtual std::string ConfigurarInterfaceDeRede(int s, const std::string& cod,
                                                const std::string& dadosConfiguracao);
  virtual std::string ConsultarNumeroSessao(int s, const std::string& cod, int cNumeroDeSessao);
  virtual std::string ConsultarSAT(int s);
  virtual std::string ConsultarStatusOperacional(int s, const std::string& cod);
  virtual std::string ConsultarUltimaSessaoFiscal(int s, const std::string& cod);
  virtual std::string DesbloquearSAT(int s, const std::string& cod);
  virtual std::string EnviarDadosVenda(int s, const std::string& cod,
                                       const std::string& dadosVenda);
  virtual std::string ExtrairLogs(int s, const std::string& cod);
  virtual std::string TesteFimAFim(int s, const std::string& cod, const std::string& dadosVenda);
  virtual std::string TrocarCodigoDeAtivacao(int s, const std::string& codigoDeAtivacaoOuEmergencia,
                                             int opcao, const std::string& novoCodigo);

 protected:
  // Raises the "not implemented for this model" error for `procedure`.
  [[noreturn]] void ErroNaoImplementado(const char* procedure) const;
};

}  // namespace tarvik::sat
