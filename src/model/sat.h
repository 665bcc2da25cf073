// TSat, the worker of one coupon request and the one object that owns what the
// request works on. Creating it opens the request's database connection from
// DudezeRuduz.ini; CriarDataModule gives it the request's data module (with the SAT,
// receipt and approximate-tax components). Its members are declared in tear-down
// order: the data module goes before the connection.
//
// The workflows: PreparaSat (the issue: AjustaPdvSat sets up the SAT component,
// GerarSat turns the open sale into the sale XML, EnviarSat sends it and records an
// accepted coupon, then the optional print) and ImprimirSat (the print of a coupon
// issued before).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/currency.h"
#include "model/ambiente.h"
#include "model/config_nfce.h"
#include "model/connection.h"
#include "model/decisao_emissao.h"
#include "model/envia_email.h"
#include "model/trava_sat.h"

namespace tarvik::ibpt {
class TPdvIBPTax;
}
namespace tarvik::sat {
class TCFeCanc;
class TPdvSAT;
}  // namespace tarvik::sat
namespace tarvik::receipt {
class TPdvSATExtratoLayout;
}
namespace tarvik::db {
class TDataSet;
}
namespace tarvik::cfe {
class TCFe;
}
namespace tarvik::nfe {
class TCertificadoA1;
class TClienteAutoridade;
class TNFe;
struct TEventoCancelamento;
}  // namespace tarvik::nfe
namespace tarvik::journal {
class TDiario;
struct TEmissao;
enum class EstadoEmissao;
}  // namespace tarvik::journal

namespace tarvik::model {

class TAutoridade;
class TDataModule1;
struct TRespostaNfce;
class TLocalCupons;

// What the caller asks for: the sale (MOVTO.CODIGO) and the company code as given
// (blank: [Sat] Empresa). It enters the request once.
struct TPedido {
  TPedido(int32_t codmov = 0, std::string empresa = "", std::string justificativa = "")
      : Codmov(codmov), Empresa(std::move(empresa)), Justificativa(std::move(justificativa)) {}
  int32_t Codmov = 0;
  std::string Empresa;
  std::string Justificativa;  // an NFC-e's cancellation: why (15 to 255 characters)
};

// Sets the SAT component's model, library and worker process from the configuration
// ([Sat] Modelo, DLL, Processo, TempoLimite, TempoLimiteVenda). EConvertError when
// [Sat] Modelo is no whole number.
void AjustarBibliotecaSat(sat::TPdvSAT& sat, const TConfiguracao& config);

class TSat {
 public:
  // Reads `folder`/DudezeRuduz.ini and opens the database; raises when it cannot. The
  // folder is the working folder of the request: the SAT log "PdvSAT.log" and the
  // table "IBPTax/IBPTax.csv" are found there too.
  // `ambiente` gives the clock, the database sessions and the device.
  explicit TSat(const std::filesystem::path& folder, TAmbiente ambiente = {});
  ~TSat();
  TSat(const TSat&) = delete;
  TSat& operator=(const TSat&) = delete;

  const TConfiguracao& Config() const { return config_; }
  // [Sat] Modelo 65: sales are issued as NFC-e through the authority's web service.
  bool EhNfce() const;
  // [NFCe] with its file paths starting at the working folder.
  TConfigNfce ConfigNfce() const;
  TConnection& Connection() { return *connection_; }
  const std::filesystem::path& Pasta() const { return folder_; }

  const TPedido& Pedido() const { return pedido_; }

  // The lock of the SAT device (the process's and the installation's), held by an issue
  // from the library's load to its release. Without one the device is this TSat's
  // alone (a test).
  TTravaSAT* TravaSAT = nullptr;
  // The journal of issues (not owned). With one, a sale is sent only after its entry
  // is committed, open entries are settled before, and a sale the row already records
  // is not sent again ([Sat] ReenviarVendaEnviada=S sends it all the same). Without
  // one (a tool, a test) sales are sent unjournaled.
  journal::TDiario* Diario = nullptr;

  // Creates the request's data module (freeing one left before) and points the
  // references below at its datasets and components.
  TDataModule1& CriarDataModule();
  // Frees the data module: the SAT library is released, work not committed rolled back.
  void LiberarDataModule();

  // The issue workflow of `pedido`. Errors are reported in `erro` (emptied first),
  // never raised: each entry begins with two carriage returns. A coupon the device
  // issued is recorded and committed before any later step can fail. The result is
  // true when the workflow ran to its end.
  bool PreparaSat(std::string& erro, const TPedido& pedido);

  // The cancellation of the coupon that sale `pedido`'s row records: only the device's
  // last coupon (the journal knows it), issued less than 30 minutes ago, and only once;
  // otherwise it raises with the rule and sends nothing. Journaled as an issue (a lost
  // answer is asked for at once); once the device cancels, its coupon ADC<key>.xml is
  // saved in the cancellations folder and the row's SAT_STATUS becomes "CANCELADA",
  // committed at once. A refusal raises with the device's code and message. Then the
  // cancellation receipt is printed with [Sat] Impressao=S: the result is "" or why the
  // print failed.
  // With [Sat] Modelo=65 (EhNfce), CancelaNfce.
  std::string CancelaSat(const TPedido& pedido);
  // The cancellation of the authorized NFC-e that sale `pedido`'s row records, by event
  // 110111 with the request's justification (15 to 255 characters; otherwise it raises and
  // sends nothing). Journaled as an issue (an answer lost, or a refusal, is settled by
  // asking for the note); once the authority registers it, the procEventoNFe is saved as
  // "<key>-cancelamento-nfce.xml" beside the note and the row's SAT_STATUS becomes
  // "CANCELADA", committed at once. A refusal raises with the authority's cStat and
  // reason. A note issued offline is cancelled only once authorized. The result is "".
  std::string CancelaNfce(const TPedido& pedido);

  // Records the cancellation `cancelamento` in the current sale's row (SAT_STATUS
  // "CANCELADA" where SAT_CHAVE is the cancelled key) and commits at once. Raises when
  // the update does not find exactly one row.
  void RegistrarCancelamento(const sat::TCFeCanc& cancelamento);

  // The print of sale `codmov`'s coupon file, for the configured company. `erro`
  // becomes "Falha na Impressão: " + message when the print fails, "Problema na
  // Impressão: " + message when the database does.
  bool ImprimirSat(std::string& erro, int32_t codmov);

  // Opens the data module as the workflows do before their steps: its database on
  // the configured server (default port) with a transaction, the company of `pedido`
  // (blank: [Sat] Empresa; EConvertError when it is no whole number; a code without row
  // leaves the first company current), the parameter row, and the sale with its items
  // and totals. Database errors pass on.
  void AbrirVenda(const TPedido& pedido);

  // The data module's datasets and components (not owned).
  db::TDataSet* IBDS_Movto = nullptr;
  db::TDataSet* IBDS_Movit = nullptr;
  db::TDataSet* IBDS_Parametros = nullptr;
  db::TDataSet* IBQ_Total = nullptr;
  db::TDataSet* IBQ_Empresa = nullptr;
  db::TDataSet* IBQ_PesqAux = nullptr;
  TDataModule1* DataModule1 = nullptr;
  sat::TPdvSAT* PdvSat1 = nullptr;
  ibpt::TPdvIBPTax* PdvIBPTax1 = nullptr;
  receipt::TPdvSATExtratoLayout* PdvSATExtrato1 = nullptr;

  // The authority the sale's document goes to: the SAT device of the data module.
  TAutoridade& Autoridade();

  // Sets the SAT component up from DudezeRuduz.ini and the current company row: model
  // (EConvertError when [Sat] Modelo is no whole number), library, log, identification,
  // the company's registration numbers and regime, code page, layout, file saving.
  void AjustaPdvSat();

  // Builds the coupon of the open sale in the SAT component (starting it) and gives
  // its sale XML. Errors pass on.
  std::string GerarSat();

  // Queries the device, sends the sale XML `venda` (errors of the sale command
  // swallowed) and,
  // when the device accepted the sale, writes the coupon's number, key, folder, date
  // and time into the sale row and commits at once. A refused sale changes nothing.
  // An issued coupon that could not be decoded or saved is not recorded: the error
  // passes on (with a journal, whose entry keeps the answer, recovery records it).
  // With a journal, the command's entry is committed first and an answer that says
  // issued is kept, flushed, before its coupon is decoded. The mail, print or support
  // report that follow are left to Entregar.
  void EnviarSat(const std::string& venda);

  // The NFC-e of the open sale, sent to the authority (the device lock held, the row
  // locked): its number taken from the journal and its entry committed before it goes.
  // Authorized: kept in the journal, saved as "<key>-nfce.xml" in the coupons' folder,
  // recorded. Refused: the row is left alone and support gets the report. No answer in
  // the time limit, or the service down: the note is issued offline (tpEmis 9), recorded
  // at once and transmitted later (TransmitirNfce); a note whose answer was lost stays
  // open until the authority is asked for its key.
  void EnviarNfce();

  // Transmits the offline NFC-e of the recorded entry `emissao`: authorized, its file
  // becomes the nfeProc; refused, the entry says so and support gets the report. Errors
  // (no answer) pass on; the entry stays pending.
  void TransmitirNfce(const journal::TEmissao& emissao, journal::TDiario& diario);

  // Records the issued coupon `cupom` in the sale's row (number, key, folder, date and
  // time, status "ENVIADA") and commits at once, restarting the transaction. Raises
  // when the update does not find exactly one row.
  void RegistrarCupom(const cfe::TCFe& cupom);

  // Settles the journal entry `emissao` (of another request, the device lock held by
  // the caller): opens its sale and company, takes the kept answer or asks the device
  // for the session, and records an issued coupon as RegistrarCupom does. Its result is
  // the entry's new state; errors pass on (the entry then stays open). An entry whose
  // coupon the device issued is never closed as not issued.
  journal::EstadoEmissao RecuperarEmissao(const journal::TEmissao& emissao,
                                          journal::TDiario& diario);

  // Asks the device once more for the session of the open entry `emissao` and, unless
  // the device says it issued a coupon or answers nothing conclusive, closes the entry
  // (NaoEmitida; Encerrada for an entry whose issued coupon the device no longer keeps)
  // with `motivo`. Raises, closing nothing, otherwise.
  void EncerrarEmissao(const journal::TEmissao& emissao, journal::TDiario& diario,
                       const std::string& motivo);

  // Sends the customer's mail owed for the recorded sale of the journal entry
  // `emissao`, outside the device lock; errors pass on and are noted in the entry.
  void EnviarEmailDevido(const journal::TEmissao& emissao, journal::TDiario& diario);

  // Writes `xml` whole to "<executable folder>/mRecebido-temp.xml" (Windows-1252).
  void LoadXML(const std::string& xml);

  // The receipt settings before a print: paper, margins of the parameter row, printer
  // ([Sat] Impressora when not blank), footer ([Extrato] Site and Sistema), and the
  // logo: the company's LOGOTIPO, else "<installation root>/satlogo.jpg", else none.
  void PrepararImpressao();

  // The folder recorded in SAT_CAMINHO for the current company: the share of [Sat]
  // ServidorVendas for the company of NIVEL 19 and CODIGO 2, this computer's otherwise.
  std::string CaminhoVendas();

  // The coupon file that the current sale row records (SAT_CAMINHO, "\AD", SAT_CHAVE,
  // ".xml"), as a local path.
  std::filesystem::path ArquivoCupom();

  // The approximate tax of sale MOVTO_Codigo from the IBPT table of the working folder
  // (model::CalculaImpostos on the data module, calcula_impostos.h).
  bool CalculaImpostos(int32_t MOVTO_Codigo, base::Currency& TotalValor,
                       base::Currency& TotalImposto, double& PercentualImposto,
                       std::string& MensagemSaida);

  // The digits "0" to "9" of a text, in order.
  static std::string Somente_Numeros(std::string_view svalor);
  // The computer's NetBIOS name.
  static std::string SysComputerName();

 private:
  // The device lock, not yet taken: TravaSAT, or this TSat's own when there is none.
  std::unique_lock<TTravaSAT> TravaDoDispositivo() {
    return std::unique_lock<TTravaSAT>(TravaSAT ? *TravaSAT : trava_propria_, std::defer_lock);
  }

  // What follows a sale command outside the device lock: the customer's mail and the
  // receipt's print of a recorded coupon (Entrada: its journal entry, 0 without), or
  // the support report of a refusal.
  struct TEntrega {
    int64_t Entrada = 0;
    bool Email = false;
    bool Impressao = false;
    bool RelatorioRecusa = false;
    std::string RetornoVenda;  // the device's raw answer, or why there is none
    std::string Chave;         // an NFC-e refused: its key
    std::string Recebido;      // the coupon just issued, for LoadXML
  };

  // An NFC-e built for the open sale: its number (taken from the journal), key and
  // signed text.
  struct TNotaNfce {
    int Numero = 0;
    std::string Chave, Xml;
  };
  // `contingencia`: why the note is issued offline (tpEmis 9); nullptr: a normal note.
  TNotaNfce NovaNfce(const nfe::TCertificadoA1& certificado, const TConfigNfce& config,
                     const std::string* contingencia);
  // The offline note of the open sale, recorded at once.
  void EmitirContingencia(const nfe::TCertificadoA1& certificado, const TConfigNfce& config,
                          const std::string& motivo);
  // Saves `texto` (NFe or nfeProc) as the note's file, records the row and closes the
  // journal's entry `entrada` as Registrada with what is owed to the customer.
  void RegistrarNfce(int64_t entrada, const std::string& chave, const std::string& texto);
  // Writes `texto` as `nome` in the coupons' folder, flushed: the note "<key>-nfce.xml" (NFe
  // or nfeProc), its cancellation's procEventoNFe "<key>-cancelamento-nfce.xml".
  void SalvarArquivoNfce(const std::string& nome, const std::string& texto);
  // The cancellation event of the authorized note `nota` (read from its nfeProc), now.
  nfe::TEventoCancelamento EventoDeCancelamento(const nfe::TNFe& nota,
                                                const std::string& justificativa);
  // SAT_STATUS "CANCELADA" in the current sale's row recording `chave`, committed.
  void MarcarCancelada(const std::string& chave);
  // RecuperarEmissao of an NFC-e cancellation's entry (the sale opened).
  journal::EstadoEmissao RecuperarCancelamentoNfce(const journal::TEmissao& emissao,
                                                   journal::TDiario& diario);
  // Cancels the authorized note `chave` (its nfeProc `nfe_proc`) of a sale the row records
  // with the note `registrada`; what became of it, for the journal. Raises when the
  // authority does not answer (the entry stays open for the next round).
  std::string CancelarDuplicata(const std::string& chave, const std::string& nfe_proc,
                                const std::string& registrada);
  // EncerrarEmissao of an NFC-e entry: the authority is asked for its key instead.
  void EncerrarNfce(const journal::TEmissao& emissao, journal::TDiario& diario,
                    const std::string& motivo);
  // RecuperarEmissao of an NFC-e entry.
  journal::EstadoEmissao RecuperarNfce(const journal::TEmissao& emissao, journal::TDiario& diario);
  // Settles a 204/539 answer by asking for the key it names; Autorizada only for this
  // note's key or an earlier note of the same sale (then `entrada` becomes that one's).
  TRespostaNfce ResolverDuplicidade(nfe::TClienteAutoridade& cliente, const TRespostaNfce& resposta,
                                    const TNotaNfce& nota, int64_t& entrada);
  // Writes the document's identity in the sale's row (status "ENVIADA") and commits.
  void RegistrarDocumento(const std::string& serie, int numero, const std::string& chave);
  // The DANFE of the NFC-e text `texto`, printed with the settings of PrepararImpressao.
  void ImprimirNfce(const std::string& texto);
  // The customer's mail of the recorded NFC-e `texto` (the DANFE as a PDF, the file).
  void EnviarEmailNfce(const std::string& texto);
  // The mail and the print entrega_ owes, by `email` and `imprimir`: a failed mail is
  // noted and raised (the print stays owed), a failed print is an entry of `erro` after
  // `emitido`; what was done is no longer owed.
  void EntregarDocumento(std::string& erro, const std::function<void()>& email,
                         const std::function<void()>& imprimir, const char* emitido);
  // Entregar for an NFC-e: the note read from the file its row records.
  void EntregarNfce(std::string& erro);

  // The receipt of `cupom`, printed with the settings of PrepararImpressao.
  void ImprimirCupom(const cfe::TCFe& cupom);
  // The coupon of the current sale row, read from the file the row records.
  void LerCupomDaVenda(cfe::TCFe& cupom);
  // Reads the sale row again (after its update was committed).
  void ReabrirMovto();
  // A journal write after the command: best effort, an entry left open is settled by
  // asking the device for the session (or finding the row that records its coupon).
  void NoDiario(const std::function<void(journal::TDiario&)>& escrita);
  // Raises when the journal has an open entry of the current sale.
  void ExigirSemPendencia();
  // Reads SAT_STATUS and SAT_CHAVE of the current sale's row into `movto` WITH LOCK, held
  // until the transaction ends; raises when another terminal holds the row.
  void TravarLinha(db::TDataSet& movto);
  // RecuperarEmissao of a cancellation's entry.
  journal::EstadoEmissao RecuperarCancelamento(const journal::TEmissao& emissao,
                                               journal::TDiario& diario);
  // The receipt of `cancelamento` of coupon `cancelado`, printed as ImprimirCupom does.
  void ImprimirCancelamento(const sat::TCFeCanc& cancelamento, const cfe::TCFe& cancelado);
  // Settles the journal, takes the sale row's lock and decides what the request does
  // (the device lock held); raises when an earlier command of the sale is unsettled
  // or another terminal holds the row.
  TAcaoVenda AcaoDaVenda();
  // Where this installation's coupon files are (made once per request).
  const TLocalCupons& LocalCupons();
  // Opens the sale and company of the journal entry `emissao` (of another request).
  void AbrirVendaDaEmissao(const journal::TEmissao& emissao);
  // Records in the row again the coupon that the journal's closed entry `emissao`
  // holds (its file saved again when missing).
  void RegistrarDeNovo(const journal::TEmissao& emissao);
  // The company's mail account and what the mail carries of the current sale row.
  TEmpresaEmail EmpresaEmail() const;
  TCupomEmail CupomEmail();
  // The customer's mail of `cupom`, the recorded coupon of the current sale row.
  void EnviarEmailDaVenda(const cfe::TCFe& cupom);
  // Does what entrega_ holds (mail, print, support report) with the coupon in hand
  // (one recorded before is read from its file); entries in `erro`.
  void Entregar(std::string& erro);
  // What is owed to the customer of a just recorded coupon.
  TEntrega EntregaDoCupom(int64_t entrada);

  TPedido pedido_;
  TEntrega entrega_;
  TTravaSAT trava_propria_;  // the device lock of a TSat without the service's

  std::filesystem::path folder_;
  TAmbiente ambiente_;
  std::unique_ptr<TLocalCupons> locais_;  // made on first use: it asks the OS for names
  TConfiguracao config_;
  std::unique_ptr<TConnection> connection_;
  std::unique_ptr<TDataModule1> data_module_;  // freed before the connection
  std::unique_ptr<TAutoridade> autoridade_;    // over the data module's SAT component
};

}  // namespace tarvik::model
