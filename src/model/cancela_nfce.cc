// TSat::CancelaNfce: the cancellation of a recorded sale's NFC-e by event 110111,
// journaled as an issue is, recorded ("CANCELADA") and committed as soon as the authority
// registers it; and the recovery of such an entry.
#include <chrono>
#include <mutex>
#include <optional>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "base/file_util.h"
#include "base/text.h"
#include "db/data_set.h"
#include "db/database_error.h"
#include "journal/diario.h"
#include "model/data_module.h"
#include "model/local_cupons.h"
#include "model/recupera_emissoes.h"
#include "model/sat.h"
#include "nfe/cliente_autoridade.h"
#include "nfe/data_hora.h"
#include "nfe/evento_cancelamento.h"
#include "nfe/justificativa.h"
#include "nfe/nfe_reader.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

using journal::EstadoEmissao;

std::string venda(int32_t codmov) { return "venda " + std::to_string(codmov); }

// A registered cancellation, by the event's answer or by the note's consultation.
bool cancelada(const nfe::TResultado<nfe::TRetConsSitNFe>& r) {
  // Counts as cancelled only when the query succeeded and cStat is 101, 151 or 155. Any other
  // status, or a failed query, is taken as not cancelled.
  return r.Ok() && (r.retorno.cStat == 101 || r.retorno.cStat == 151 || r.retorno.cStat == 155);
}

}  // namespace

// Records the cancellation of the open sale (pedido_), but only while its row still carries
// `chave`. It commits at once and opens a new transaction, so the record survives anything that
// fails afterwards.
void TSat::MarcarCancelada(const std::string& chave) {
  const int32_t codmov = pedido_.Codmov;
  TDataSet update(DataModule1->IBD_Ludra);
  update.SetSQL(
      {"UPDATE MOVTO SET SAT_STATUS = 'CANCELADA' WHERE CODIGO = :CODIGO AND SAT_CHAVE = :CHAVE"});
  update.ParamByName("CODIGO").SetAsInteger(codmov);
  update.ParamByName("CHAVE").SetAsString(chave);
  // Any count other than one (row gone, key changed) rolls back and raises, leaving the journal
  // entry for recovery to record.
  if (update.ExecSQL() != 1) {
    DataModule1->IBT_Ludra.Rollback();
    DataModule1->IBT_Ludra.StartTransaction();
    throw db::EDatabaseError("A linha da venda " + std::to_string(codmov) + " com a NFC-e " +
                             chave + " não foi encontrada no banco (MOVTO); o cancelamento fica "
                                     "no diário até ser registrado.");
  }
  DataModule1->IBT_Ludra.Commit();
  DataModule1->IBT_Ludra.StartTransaction();
}

// Built from the authorized note's issuer, key and protocol, plus the configured state and
// environment and the current time with its UTC offset.
nfe::TEventoCancelamento TSat::EventoDeCancelamento(const nfe::TNFe& nota,
                                                    const std::string& justificativa) {
  const TConfigNfce& config = config_.Nfce;
  nfe::TEventoCancelamento evento;
  evento.cOrgao = config.UF;
  evento.tpAmb = static_cast<int>(config.Ambiente);
  evento.CNPJ = nota.emit.CNPJ;
  evento.chNFe = nota.infNFe.Chave();
  evento.nProt = nota.protNFe.infProt.nProt;
  evento.xJust = justificativa;
  evento.dhEvento = {ambiente_.Agora(), base::UtcOffsetMinutesNow()};
  return evento;
}

std::string TSat::CancelaNfce(const TPedido& pedido) {
  std::unique_lock<TTravaSAT> dispositivo = TravaDoDispositivo();
  struct Liberar {  // work not committed rolled back
    TSat& sat;
    ~Liberar() { sat.LiberarDataModule(); }
  } liberar{*this};
  const std::string justificativa = base::Trim(pedido.Justificativa);
  try {
    // Checked before anything is opened, so a bad justification costs neither a journal entry nor
    // a request.
    nfe::ConferirJustificativa(justificativa, "do cancelamento");  // counted as it is sent
  } catch (const base::EPdvException& erro) {
    throw base::EPdvException(std::string(erro.what()) + ". Nada foi enviado à SEFAZ.");
  }
  if (!DataModule1) CriarDataModule();
  AbrirVenda(pedido);
  // Raised before the device lock is taken: without an entry, a cancellation whose answer is lost
  // could not be resolved later.
  if (!Diario || !Diario->Disponivel())
    throw journal::EDiario((Diario ? Diario->Problema() : std::string("Sem diário")) +
                           ". Nenhuma NFC-e é cancelada sem o diário.");

  dispositivo.lock();
  // Recovery runs before the row is locked and read, so a cancellation an earlier call left
  // unrecorded is marked first and the status read below reflects it.
  RecuperarEmissoes(folder_, ambiente_, *Diario, pedido.Codmov);
  ExigirSemPendencia();
  TDataSet linha(DataModule1->IBD_Ludra);
  TravarLinha(linha);  // held until the cancellation is recorded
  // Re-read under the row lock, so the status and key checked below are the ones the lock holds.
  ReabrirMovto();
  const std::string chave = IBDS_Movto->FieldByName("SAT_CHAVE").AsString();
  const std::string status = IBDS_Movto->FieldByName("SAT_STATUS").AsString();
  if (status == "CANCELADA")
    throw base::EPdvException("A NFC-e " + chave + " da " + venda(pedido.Codmov) +
                              " já está cancelada. Nada foi enviado à SEFAZ.");
  // Only an ENVIADA sale whose key is an NFC-e key goes on; any other status or a coupon key stops
  // here.
  if (status != "ENVIADA" || !EhChaveNfce(chave))
    throw base::EPdvException("A " + venda(pedido.Codmov) +
                              " não tem NFC-e emitida para cancelar. Nada foi enviado à SEFAZ.");
  const nfe::TNFe nota = nfe::LerNFe(base::ReadWholeFile(ArquivoCupom()));
  // The event carries nProt, so a note without an authorization protocol has nothing the event can
  // reference.
  if (nota.protNFe.infProt.nProt.empty())
    throw base::EPdvException("A NFC-e " + chave + " da " + venda(pedido.Codmov) +
                              " foi emitida em contingência e ainda não foi autorizada; ela só "
                              "pode ser cancelada depois. Nada foi enviado à SEFAZ.");

  nfe::TClienteAutoridade cliente(ConfigNfce());
  const nfe::TEventoCancelamento evento = EventoDeCancelamento(nota, justificativa);
  // The entry opens before the request and holds the event id, protocol and justification, so a
  // request whose answer is lost still leaves an entry that recovery can query.
  const int64_t entrada = Diario->AbrirNfce(
      pedido.Codmov, pedido.Empresa,
      {nota.ide.nNF, chave, evento.Id() + "|" + evento.nProt + "|" + justificativa, false},
      journal::TipoEmissao::Cancelamento);

  const nfe::TResultado<nfe::TCancelamentoNFe> r = cliente.Cancelar(evento);
  std::string registro;  // the procEventoNFe, once registered
  std::string recusa;
  // Registered by the event answer: its procEventoNFe is what gets journaled and saved.
  if (r.Ok() && r.retorno.ret.Registrado()) {
    registro = r.retorno.procEventoNFe;
  } else if (r.desfecho == nfe::TDesfecho::NaoEnviada) {
    Diario->GuardarResposta(entrada, r.erro, EstadoEmissao::NaoEmitida);
    throw base::EPdvException("Sem comunicação com a SEFAZ (" + r.erro +
                              "); a NFC-e " + chave + " não foi cancelada.");
  } else {
    if (r.Ok()) recusa = r.retorno.ret.Motivo();
    // A refusal may be of a cancellation registered before, an answer lost may hide
    // one: the note's own state decides.
    const nfe::TResultado<nfe::TRetConsSitNFe> consulta = cliente.Consultar(chave);
    // The consultation's cStat decides whatever the event answer said, which covers both a
    // cancellation registered before and an answer that was lost.
    if (cancelada(consulta)) {
      registro = consulta.retorno.procEventoNFe;
    } else if (!recusa.empty() && consulta.Ok()) {
      Diario->GuardarResposta(entrada, recusa, EstadoEmissao::NaoEmitida);
      throw base::EPdvException("A SEFAZ recusou o cancelamento da NFC-e " + chave + " da " +
                                venda(pedido.Codmov) + ": " + recusa +
                                ". A NFC-e continua válida.");
    } else {
      // With no refusal and no conclusive state, the entry stays open with a note and
      // RecuperarCancelamentoNfce queries it again.
      Diario->Anotar(entrada, "Cancelamento sem resposta da SEFAZ: " +
                                  (recusa.empty() ? r.erro : recusa));
      throw base::EPdvException("A SEFAZ não confirmou o cancelamento da NFC-e " + chave +
                                "; o diário a consulta de novo até saber se foi cancelada.");
    }
  }
  // Journaled as Emitida before the file is saved and the row marked, so a failure in either
  // leaves an entry that recovery finishes.
  Diario->GuardarResposta(entrada, registro, EstadoEmissao::Emitida, chave);
  if (!registro.empty()) SalvarArquivoNfce(chave + "-cancelamento-nfce.xml", registro);
  MarcarCancelada(chave);
  // The entry is registered only after MarcarCancelada has committed the row.
  NoDiario([&](journal::TDiario& d) { d.Registrar(entrada, false, false); });
  dispositivo.unlock();
  return "";
}

// Finishes a journaled cancellation. An open entry is settled by querying the note, while an entry
// already holding an answer reuses its stored procEventoNFe. In both cases the file is saved, the
// row is marked and the entry is registered as Registrada.
EstadoEmissao TSat::RecuperarCancelamentoNfce(const journal::TEmissao& emissao,
                                              journal::TDiario& diario) {
  std::string registro = emissao.Resposta;
  if (emissao.Estado == EstadoEmissao::Aberta) {
    nfe::TClienteAutoridade cliente(ConfigNfce());
    const nfe::TResultado<nfe::TRetConsSitNFe> consulta = cliente.Consultar(emissao.Chave);
    if (!cancelada(consulta)) {
      // Still authorized: the event was not registered; anything else says nothing.
      if (consulta.Ok() && (consulta.retorno.cStat == 100 || consulta.retorno.cStat == 150)) {
        diario.GuardarResposta(emissao.Id, "cStat 100: a NFC-e continua autorizada",
                               EstadoEmissao::NaoEmitida);
        return EstadoEmissao::NaoEmitida;
      }
      throw std::runtime_error("Cancelamento da NFC-e " + emissao.Chave +
                               " sem resposta conclusiva da SEFAZ: " +
                               (consulta.Ok() ? std::to_string(consulta.retorno.cStat) + " " +
                                                    consulta.retorno.xMotivo
                                              : consulta.erro));
    }
    registro = consulta.retorno.procEventoNFe;
    diario.GuardarResposta(emissao.Id, registro, EstadoEmissao::Emitida, emissao.Chave);
  }
  if (!registro.empty()) SalvarArquivoNfce(emissao.Chave + "-cancelamento-nfce.xml", registro);
  // The update and its commit are skipped when the row already says CANCELADA.
  if (IBDS_Movto->FieldByName("SAT_STATUS").AsString() != "CANCELADA") MarcarCancelada(emissao.Chave);
  diario.Registrar(emissao.Id, false, false);
  return EstadoEmissao::Registrada;
}

}  // namespace tarvik::model
