// TPdvSAT: the SAT device component. It owns the coupon being issued, the settings
// copied into it, the library driver, the parsed answer and the device status, and
// runs every device command in one frame: check the state, draw a session number,
// log, call the library (or a substitute event), decode, log and parse the answer,
// check its session and decode a returned coupon.
//
// One command at a time: a command started while another waits for its answer (from
// an event handler, say) raises "SAT ocupado!". The component takes no lock; callers
// on several threads serialise their use of the device themselves.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "sat/config.h"
#include "sat/config_arquivos.h"
#include "sat/config_processo.h"
#include "sat/driver.h"
#include "sat/rede.h"
#include "sat/resposta.h"
#include "sat/status.h"

namespace tarvik::cfe {
class TCFe;
}
namespace tarvik::receipt {
class TPdvSATExtratoClass;
}

namespace tarvik::sat {

class TCFeCanc;
class TPdvSAT;

// Events. Texts are UTF-8; `Chave` is 8-bit and passed to the library unchanged.
using TNotifyEvent = std::function<void(TPdvSAT& Sender)>;
using TPdvSATGetChave = std::function<void(std::string& Chave)>;
using TPdvSATGetNumeroSessao = std::function<void(int& NumeroSessao)>;
using TPdvGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
// Substitutes for a library call: a non-empty ARetorno is taken as the answer.
using TPdvSATEventoDados = std::function<void(const std::string& ADados, std::string& ARetorno)>;
using TPdvSATEvento = std::function<void(std::string& ARetorno)>;
using TPdvSATMensagem = std::function<void(int ACod, const std::string& AMensagem)>;

class TPdvSAT {
 public:
  TPdvSAT();
  ~TPdvSAT();
  TPdvSAT(const TPdvSAT&) = delete;
  TPdvSAT& operator=(const TPdvSAT&) = delete;

  // --- Owned parts
  cfe::TCFe& CFe() { return *cfe_; }
  TCFeCanc& CFeCanc() { return *cfe_canc_; }
  TPdvSATConfig& Config() { return config_; }
  TPdvSATConfigArquivos& ConfigArquivos() { return config_arquivos_; }
  const TPdvSATResposta& Resposta() const { return resposta_; }
  const TPdvSATStatus& Status() const { return status_; }
  TPdvSATRede& Rede() { return rede_; }

  // --- Settings
  std::string ArqLOG;  // log file; empty: no file log
  std::string PrefixoCFe = "CFe";
  bool ValidarNumeroSessaoResposta = false;
  int NumeroTentativasValidarSessao = 1;

  const std::string& NomeDLL() const { return nome_dll_; }
  // Stored trimmed, every backslash taken as "/" (paths copied from Windows); a value without a
  // file name part gets "SAT.DLL" appended.
  void SetNomeDLL(const std::string& value);

  TPdvSATModelo Modelo() const { return modelo_; }
  // Replaces the driver; refused while initialised.
  void SetModelo(TPdvSATModelo value);
  std::string ModeloStr() const { return driver_->ModeloStr(); }

  // True: the library runs in a supervised worker process (TPdvSATProcesso), with
  // the settings of ConfigProcesso as they stand at each command; false (the
  // default): in this process. Replaces the driver; refused while initialised.
  bool ProcessoSeparado() const { return processo_separado_; }
  void SetProcessoSeparado(bool value);
  TPdvSATProcessoConfig& ConfigProcesso() { return config_processo_; }

  // The links are not owned. Setting Extrato links the receipt back to this component.
  receipt::TPdvSATExtratoClass* Extrato() const { return extrato_; }
  void SetExtrato(receipt::TPdvSATExtratoClass* value);

  // --- State
  int numeroSessao() const { return numero_sessao_; }
  bool AguardandoResposta() const { return aguardando_resposta_; }
  const std::string& RespostaComando() const { return resposta_comando_; }
  bool Inicializado() const { return inicializado_; }
  void SetInicializado(bool value) { value ? Inicializar() : DesInicializar(); }
  // What the events give now; empty without a handler.
  std::string codigoDeAtivacao() const;
  std::string signAC() const;

  // --- Events
  TNotifyEvent OnAguardandoRespostaChange;
  TPdvSATGetChave OnGetcodigoDeAtivacao;
  TPdvSATGetNumeroSessao OnGetNumeroSessao;
  TPdvSATGetChave OnGetsignAC;
  TPdvGravarLog OnGravarLog;
  TPdvSATEventoDados OnEnviarDadosVenda;
  TPdvSATEventoDados OnCancelarUltimaVenda;
  TPdvSATEventoDados OnConsultarNumeroSessao;
  TPdvSATEvento OnConsultaStatusOperacional;
  TPdvSATEvento OnExtrairLogs;
  TPdvSATEvento OnConsultarSAT;
  TPdvSATEvento OnConsultarUltimaSessaoFiscal;
  TPdvSATMensagem OnMensagemSEFAZ;
  TPdvSATCalcPathEvent OnCalcPath;
  // A sale, cancellation or session query's answer, parsed into Resposta, before a
  // coupon it carries is decoded and saved: the caller keeps it first (it may be the
  // only copy).
  TNotifyEvent OnRespostaVenda;

  // --- Lifecycle
  void Inicializar();
  void DesInicializar();
  // Clears `cfe` (none: this component's CFe) and copies the settings into it.
  void InicializaCFe(cfe::TCFe* cfe = nullptr);

  // --- Device commands: each returns the decoded answer and leaves it parsed in Resposta.
  std::string ConsultarSAT();
  std::string ConsultarStatusOperacional();
  std::string EnviarDadosVenda(const std::string& dadosVenda);
  // Sends CFe written as the sale input.
  std::string EnviarDadosVenda();
  std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  std::string ConsultarUltimaSessaoFiscal();
  // Takes `texto`, an answer the device gave before and the caller kept, as the answer
  // of a command just ended: parsed into Resposta and, for an issued coupon, loaded into
  // CFe and saved as a fresh answer would be. No device call.
  void CarregarResposta(const std::string& texto);
  void ExtrairLogs(const std::string& NomeArquivo);
  void ExtrairLogs(std::vector<std::string>& AStringList);
  // On an answer carrying the log, the stream is emptied and holds the log's bytes
  // alone; otherwise it is left as it was.
  void ExtrairLogs(std::stringstream& AStream);
  std::string TesteFimAFim(const std::string& dadosVenda);
  double VerificarVersaoSAT(double VersaoLayout = 0);

  std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
  std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
  std::string AtualizarSoftwareSAT();
  std::string BloquearSAT();
  std::string DesbloquearSAT();
  std::string CancelarUltimaVenda();
  std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
  std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
  std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao = "");
  std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                     const std::string& novoCodigo);

  // Validates sale XML against Config.ArqSchema; no device call.
  bool ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro);

  // Prints CFe through Extrato; needs no device.
  void ImprimirExtrato();

  // --- Files
  std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                             const std::string& Sufixo = "", const std::string& Extensao = ".xml");
  std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo = "",
                                 const std::string& Sufixo = "",
                                 const std::string& Extensao = ".xml");
  std::string GetNomeModeloCFe() const { return PrefixoCFe; }
  // ConfigArquivos' folder for a file of issuer `CNPJ` (no digits: Config's emit_CNPJ)
  // issued at `Data` (0: now) under `APath`, with this component's model name and
  // OnCalcPath.
  std::string CalcPath(const std::string& APath, const std::string& CNPJ, base::TDateTime Data);

  // Hands a line to OnGravarLog and appends it to ArqLOG.
  void DoLog(const std::string& ALogLine);

 private:
  static constexpr const char* kDeclaracaoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

  void IniciaComando();
  // Decodes, logs and parses the answer and checks its session; gives the decoded text.
  std::string FinalizaComando(const std::string& retorno);
  // False when a session query took over the answer.
  bool VerificarSessao();
  // The frame around `call`, which fills the answer; gives the decoded answer.
  // `sessao_a_verificar` is set once the command has begun.
  template <typename Call>
  std::string ExecutarComando(const std::string& descricao, Call&& call,
                              int sessao_a_verificar = 0);
  void SetAguardandoResposta(bool value);
  // The driver of the current model and execution.
  void CriarDriver();
  std::string DecodificarResposta(const std::string& bytes) const;
  // The bytes of Base64 field `campo` of the answer.
  std::string CampoBase64(size_t campo) const;
  // Loads a returned sale (6000) into CFe or cancellation (7000) into CFeCanc and saves it.
  void DecodificarCFeRetornado();
  void SalvarCFe(const std::string& path, const char* log);
  void SalvarEnvio(const std::string& dados, const std::string& sufixo, const char* log);

  std::unique_ptr<cfe::TCFe> cfe_;
  std::unique_ptr<TCFeCanc> cfe_canc_;
  TPdvSATConfig config_;
  TPdvSATConfigArquivos config_arquivos_;
  TPdvSATResposta resposta_;
  TPdvSATStatus status_;
  TPdvSATRede rede_;
  TPdvSATProcessoConfig config_processo_;
  std::unique_ptr<TPdvSATClass> driver_;
  receipt::TPdvSATExtratoClass* extrato_ = nullptr;

  std::string nome_dll_;
  TPdvSATModelo modelo_ = TPdvSATModelo::satNenhum;
  bool processo_separado_ = false;
  int numero_sessao_ = 0;
  bool aguardando_resposta_ = false;
  bool inicializado_ = false;
  std::string resposta_comando_;
  std::string comando_log_;
  int erros_sessao_ = 0;
  int sessao_a_verificar_ = 0;
  std::mt19937 gerador_;
};

}  // namespace tarvik::sat
