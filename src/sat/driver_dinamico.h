// The driver that loads the SAT vendor library by path into this process and calls
// its 16 exports.
// On x86-64 Linux the cdecl and stdcall conventions are one and the same, so both
// models bind the same exports the same way and differ only in their name.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "sat/driver.h"

namespace tarvik::sat {

class TPdvSATDinamico : public TPdvSATClass {
 public:
  explicit TPdvSATDinamico(TPdvSATModelo modelo) : modelo_(modelo) {}
  ~TPdvSATDinamico() override;

  std::string ModeloStr() const override { return NomeModelo(modelo_); }

  // Resolves every export in name order, ConsultarUltimaSessaoFiscal last; the
  // first failure raises and releases the library. A missing
  // ConsultarUltimaSessaoFiscal is tolerated until it is called.
  void LoadDLLFunctions(const std::string& nome_dll) override;
  void UnLoadDLLFunctions() override;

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
  std::string EnviarDadosVenda(int s, const std::string& cod, const std::string& dadosVenda) override;
  std::string ExtrairLogs(int s, const std::string& cod) override;
  std::string TesteFimAFim(int s, const std::string& cod, const std::string& dadosVenda) override;
  std::string TrocarCodigoDeAtivacao(int s, const std::string& codigoDeAtivacaoOuEmergencia,
                                     int opcao, const std::string& novoCodigo) override;

  // The exports in resolution order.
  enum Export {
    kAssociarAssinatura, kAtivarSAT, kAtualizarSoftwareSAT, kBloquearSAT, kCancelarUltimaVenda,
    kComunicarCertificadoICPBRASIL, kConfigurarInterfaceDeRede, kConsultarNumeroSessao,
    kConsultarSAT, kConsultarStatusOperacional, kDesbloquearSAT, kEnviarDadosVenda,
    kExtrairLogs, kTesteFimAFim, kTrocarCodigoDeAtivacao, kConsultarUltimaSessaoFiscal,
    kExportCount
  };
  static const char* ExportName(Export e);

 private:
  void* FunctionDetectLibSAT(Export e);
  // The resolved entry, or the load error when it is empty.
  void* Entry(Export e) const;
  template <typename... Args>
  std::string Call(Export e, Args... args) const;

  const TPdvSATModelo modelo_;
  std::string nome_dll_;
  std::unique_ptr<platform::DynamicLibrary> library_;
  std::array<void*, kExportCount> entries_{};
};

}  // namespace tarvik::sat
