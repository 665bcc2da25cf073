// TSat::CancelaSat: the cancellation of a recorded sale's coupon, the device's last,
// journaled as an issue is, recorded ("CANCELADA") and committed as soon as the device
// cancels it; then its receipt. And the recovery of a cancellation's journal entry.
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/text.h"
#include "cfe/cfe.h"
#include "db/data_set.h"
#include "db/database_error.h"
#include "journal/diario.h"
#include "model/autoridade.h"
#include "model/data_module.h"
#include "model/recupera_emissoes.h"
#include "model/sat.h"
#include "model/trava_sat.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/cfe_canc.h"
#include "sat/pdv_sat.h"
#include "sat/resposta.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;

std::string venda(int32_t codmov) { return "venda " + std::to_string(codmov); }

// Why a cancellation is not sent, in the words the cashier reads.
std::string motivo(TAcaoCancelamento acao, int32_t codmov, const std::string& chave,
                   const std::string& ultima) {
  // Each refusal maps to the cashier's message; Cancelar maps to "" since nothing is refused.
  switch (acao) {
    case TAcaoCancelamento::NaoEmitida:
      return "A " + venda(codmov) + " não tem cupom emitido pelo SAT para cancelar.";
    case TAcaoCancelamento::JaCancelada:
      return "O cupom " + chave + " da " + venda(codmov) + " já está cancelado.";
    case TAcaoCancelamento::NaoEUltimo:
      return "O cupom " + chave + " da " + venda(codmov) +
             " não é o último emitido pelo SAT (o último é " + ultima +
             "); só o último cupom pode ser cancelado.";
    case TAcaoCancelamento::PrazoEsgotado:
      return "O cupom " + chave + " da " + venda(codmov) + " foi emitido há " +
             std::to_string(kPrazoCancelamento.count()) +
             " minutos ou mais; o SAT só cancela um cupom nos 30 minutos após sua emissão.";
    case TAcaoCancelamento::Cancelar:
      break;
  }
  return "";
}

}  // namespace

std::string TSat::CancelaSat(const TPedido& pedido) {
  // An NFC-e configuration takes the event path, so everything below deals with the SAT device.
  if (EhNfce()) return CancelaNfce(pedido);
  // PENDING if (EhNfce()) return CancelaNfce(pedido);
  std::unique_lock<TTravaSAT> dispositivo = TravaDoDispositivo();
  struct Liberar {  // the library released (under the lock, when held), work rolled back
    TSat& sat;
    ~Liberar() { sat.LiberarDataModule(); }
  } liberar{*this};
  if (!DataModule1) CriarDataModule();
  AbrirVenda(pedido);
  // The journal is optional here. Only a journal that exists but is unavailable stops the
  // cancellation; with none at all it runs without an entry.
  if (Diario && !Diario->Disponivel())
    throw journal::EDiario(Diario->Problema() + ". Nenhum cupom é cancelado sem o diário.");

  // The device lock is taken only after the sale is open and the journal checked.
  dispositivo.lock();
  if (Diario) {
    RecuperarEmissoes(folder_, ambiente_, *Diario);
    ExigirSemPendencia();
  }
  TDataSet linha(DataModule1->IBD_Ludra);
  TravarLinha(linha);  // held until the cancellation is recorded
  ReabrirMovto();
  const std::string chave = IBDS_Movto->FieldByName("SAT_CHAVE").AsString();
  TSituacaoCancelamento situacao;
  situacao.Status = IBDS_Movto->FieldByName("SAT_STATUS").AsString();
  situacao.Chave = chave;
  cfe::TCFe cupom;
  // Decided twice. The first pass uses status and key alone, so a sale with nothing to cancel
  // needs no coupon read. The second adds the journal's last coupon and the coupon's age.
  TAcaoCancelamento acao = DecidirCancelamento(situacao);
  if (acao == TAcaoCancelamento::Cancelar) {
    if (Diario)
      if (std::optional<journal::TEmissao> ultimo = Diario->UltimoCupom())
        situacao.UltimaChave = ultimo->Chave;
    LerCupomDaVenda(cupom);
    // The time difference is in days, so multiplying by 86400 gives seconds: 0.02 days becomes
    // 1728 s, which is 28.8 minutes.
    situacao.Idade = std::chrono::seconds(
        std::llround((ambiente_.Agora() - cupom.ide.DataHoraEmissao()) * 86400));
    acao = DecidirCancelamento(situacao);
  }
  if (acao != TAcaoCancelamento::Cancelar)
    throw base::EPdvException(motivo(acao, pedido.Codmov, chave, situacao.UltimaChave) +
                              " Nada foi enviado ao SAT.");

  AjustaPdvSat();
  // Derived from the coupon read above, which LerCupomDaVenda always fills whenever acao reached
  // Cancelar.
  const std::string dados = sat::TCFeCanc::DadosCancelamento(cupom);
  TAutoridadeSat autoridade(*PdvSat1);
  // The session is drawn and the entry opened after the device starts but before the command, so a
  // command whose answer is lost still leaves its session in the journal.
  PdvSat1->Inicializar();
  int64_t entrada = 0;
  int sessao = 0;
  if (Diario) {
    sessao = Diario->NovaSessao();
    entrada = Diario->Abrir(pedido.Codmov, pedido.Empresa, sessao, dados,
                            journal::TipoEmissao::Cancelamento);
  }
  // An answer that says cancelled is kept before its coupon is decoded and saved.
  const TRespostaAutoridade resposta = autoridade.Cancelar(
      "CFe" + chave, dados, sessao, [&](const TRespostaVenda& canc, const std::string& texto) {
        // Runs inside the command, before the CFeCanc is decoded, while the raw answer is still
        // its only copy.
        NoDiario([&](journal::TDiario& d) {
          d.GuardarResposta(entrada, texto, EstadoEmissao::Emitida, canc.Chave);
        });
      });
  const sat::TCFeCanc* cancelamento = nullptr;
  if (resposta.Venda.Veredito == TVeredito::Emitida) {
    // Unreadable or unsaved: the journal keeps the answer and recovery records it.
    if (resposta.Erro) std::rethrow_exception(resposta.Erro);
    cancelamento = autoridade.Cancelamento();
    // Null when the last answer is not 7000 or its decoded CFeCanc has no ID; the answer is
    // already in the journal either way.
    if (!cancelamento)
      throw base::EPdvException("Cancelamento retornado pelo SAT sem chave de acesso");
    // Commits the row before Registrar closes the entry, so the journal never runs ahead of the
    // database.
    RegistrarCancelamento(*cancelamento);
    NoDiario([&](journal::TDiario& d) { d.Registrar(entrada, false, config_.Sat.Impressao); });
  } else if (resposta.Venda.Veredito == TVeredito::NaoEmitida) {
    NoDiario([&](journal::TDiario& d) {
      d.GuardarResposta(entrada, resposta.Texto, EstadoEmissao::NaoEmitida);
    });
    // The return code is padded to five digits and a nonzero error code to four, so return code
    // 1234 and error 12 read "01234 0012".
    const sat::TPdvSATResposta& r = PdvSat1->Resposta();
    throw base::EPdvException(
        "O SAT recusou o cancelamento do cupom " + chave + " da " + venda(pedido.Codmov) + ": " +
        base::PadLeft(std::to_string(r.codigoDeRetorno()), 5, '0') +
        (r.codigoDeErro() ? " " + base::PadLeft(std::to_string(r.codigoDeErro()), 4, '0')
                          : std::string()) +
        " - " + r.mensagemRetorno() + ". O cupom continua válido.");
  } else {
    // No conclusive answer: the device is asked for the session at once.
    NoDiario([&](journal::TDiario& d) {
      d.GuardarResposta(entrada, resposta.Texto, EstadoEmissao::Aberta);
    });
    // Without a journal there is no session to query later, so the cashier gets the device's error
    // or its text.
    if (!Diario)
      throw base::EPdvException("O SAT não respondeu ao cancelamento do cupom " + chave + ": " +
                                (resposta.Erro ? base::Mensagem(resposta.Erro) : resposta.Texto));
    // The recovery records it in a transaction of its own: the row's lock goes first.
    PdvSat1->DesInicializar();
    DataModule1->IBT_Ludra.Commit();
    DataModule1->IBT_Ludra.StartTransaction();
    // Recovery queries the session now. If it leaves the entry Registrada, the device cancelled
    // the coupon and the row is already recorded.
    RecuperarEmissoes(folder_, ambiente_, *Diario);
    const std::optional<journal::TEmissao> emissao = Diario->Entrada(entrada);
    if (emissao && emissao->Estado == EstadoEmissao::Registrada) {
      autoridade.Carregar(emissao->Resposta);  // for the receipt
      cancelamento = autoridade.Cancelamento();
    } else {
      throw base::EPdvException(
          "O SAT não confirmou o cancelamento do cupom " + chave + " da " + venda(pedido.Codmov) +
          " (sessão " + std::to_string(sessao) +
          "); o diário o consulta de novo até saber se foi cancelado. " +
          (emissao && emissao->Estado == EstadoEmissao::NaoEmitida ? "O SAT não o cancelou." : ""));
    }
  }
  // Reached only when the cancellation is recorded: the device stops, pending work commits and the
  // device lock is released before printing.
  PdvSat1->DesInicializar();
  if (DataModule1->IBT_Ludra.InTransaction()) DataModule1->IBT_Ludra.Commit();
  DataModule1->IBT_Ludra.StartTransaction();
  dispositivo.unlock();

  if (!config_.Sat.Impressao) return "";
  // A print failure does not undo the cancellation. It comes back in the returned text, and
  // QuitarImpressao is skipped for the entry.
  try {
    if (!cancelamento) throw base::EPdvException("Nenhum CFeCanc carregado na memória");
    ImprimirCancelamento(*cancelamento, cupom);
    NoDiario([&](journal::TDiario& d) { d.QuitarImpressao(entrada); });
  } catch (...) {
    return "\r\rCupom Cancelado! \rFalha na impressão: " + base::Mensagem(std::current_exception());
  }
  return "";
}

// Compares against SAT_CHAVE using the cancelled coupon's key. A 47-character chCanc, "CFe"
// followed by 44 characters, drops its first three.
void TSat::RegistrarCancelamento(const sat::TCFeCanc& cancelamento) {
  const int32_t codmov = pedido_.Codmov;
  const std::string cancelada =
      cancelamento.chCanc.size() == 47 ? cancelamento.chCanc.substr(3) : cancelamento.chCanc;
  TDataSet update(DataModule1->IBD_Ludra);
  update.SetSQL(
      {"UPDATE MOVTO SET SAT_STATUS = 'CANCELADA' WHERE CODIGO = :CODIGO AND SAT_CHAVE = :CHAVE"});
  update.ParamByName("CODIGO").SetAsInteger(codmov);
  update.ParamByName("CHAVE").SetAsString(cancelada);
  // Any count other than one rolls back and raises; the entry keeps the answer for recovery to
  // record.
  if (update.ExecSQL() != 1) {
    DataModule1->IBT_Ludra.Rollback();
    DataModule1->IBT_Ludra.StartTransaction();
    throw db::EDatabaseError("A linha da venda " + std::to_string(codmov) + " com o cupom " +
                             cancelada + " não foi encontrada no banco (MOVTO); o cancelamento " +
                             cancelamento.ID + " fica no diário até ser registrado.");
  }
  // The device has cancelled the coupon: nothing that follows may undo its record.
  DataModule1->IBT_Ludra.Commit();
  DataModule1->IBT_Ludra.StartTransaction();
}

// Prints the cancellation receipt from the CFeCanc read as a coupon, together with the coupon it
// cancels.
void TSat::ImprimirCancelamento(const sat::TCFeCanc& cancelamento, const cfe::TCFe& cancelado) {
  cfe::TCFe lido;
  cancelamento.ComoCupom(lido);
  PrepararImpressao();
  PdvSATExtrato1->ImprimirExtratoCancelamento(lido, cancelado);
}

}  // namespace tarvik::model
