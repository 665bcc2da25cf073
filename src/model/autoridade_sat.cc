/*
 * Implements the SAT authority on top of the SAT component. Sales and cancellations both run
 * through comandar, which sets the component's session-number and answer events for that one call.
 * It also catches whatever the command raises and reads the component's last answer as a verdict.
 * Consultations go through ConsultarSessao, which reads a session query's answer instead and loads
 * the stored document out of an 11000 answer. Documento and Cancelamento return the document the
 * component last decoded, going by its return code.
 */
#include "cfe/cfe.h"
#include "model/autoridade.h"
#include "sat/cfe_canc.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

// Clears the component's events however the command ends.
struct Eventos {
  sat::TPdvSAT& sat;
  // Runs on every exit, exceptions included, so that callbacks capturing this call's locals
  // (session, `tipo`, `ao_emitir`) never outlive it.
  ~Eventos() {
    sat.OnGetNumeroSessao = nullptr;
    sat.OnRespostaVenda = nullptr;
  }
};

// The command `comando` under session `sessao` (0: one of the component's own), its
// answer read as `tipo`'s; an issued one handed to `ao_emitir` before it is decoded.
template <typename Comando>
TRespostaAutoridade comandar(sat::TPdvSAT& sat, int sessao, TipoEmissao tipo,
                             const TAutoridade::AoEmitir& ao_emitir, Comando&& comando) {
  Eventos eventos{sat};
  // The command takes the given number; later commands draw their own.
  if (sessao)
    sat.OnGetNumeroSessao = [sessao, primeiro = true](int& numero) mutable {
      if (primeiro) numero = sessao;
      primeiro = false;
    };
  // Fires during the command, before the component decodes the coupon, so the caller holds the raw
  // answer even if decoding then raises.
  sat.OnRespostaVenda = [&](sat::TPdvSAT& s) {
    const TRespostaVenda venda = LerRespostaVenda(s.RespostaComando(), s.numeroSessao(), tipo);
    if (venda.Veredito == TVeredito::Emitida && ao_emitir) ao_emitir(venda, s.RespostaComando());
  };
  TRespostaAutoridade r;
  try {
    comando();
  } catch (...) {
    r.Erro = std::current_exception();
  }
  r.Texto = sat.RespostaComando();
  r.Venda = LerRespostaVenda(r.Texto, sat.numeroSessao(), tipo);
  return r;
}

}  // namespace

void TAutoridadeSat::Verificar() { sat_.ConsultarSAT(); }

TRespostaAutoridade TAutoridadeSat::Emitir(const std::string& documento, int sessao,
                                           const TAutoridade::AoEmitir& ao_emitir) {
  return comandar(sat_, sessao, TipoEmissao::Venda, ao_emitir,
                  [&] { sat_.EnviarDadosVenda(documento); });
}

TRespostaAutoridade TAutoridadeSat::Cancelar(const std::string& chave, const std::string& dados,
                                             int sessao, const AoEmitir& ao_cancelar) {
  return comandar(sat_, sessao, TipoEmissao::Cancelamento, ao_cancelar,
                  [&] { sat_.CancelarUltimaVenda(chave, dados); });
}

TRespostaAutoridade TAutoridadeSat::Consultar(int sessao, const TAutoridade::AoEmitir& ao_emitir) {
  return ConsultarSessao(sessao, TipoEmissao::Venda, ao_emitir);
}

TRespostaAutoridade TAutoridadeSat::ConsultarCancelamento(int sessao, const AoEmitir& ao_cancelar) {
  return ConsultarSessao(sessao, TipoEmissao::Cancelamento, ao_cancelar);
}

TRespostaAutoridade TAutoridadeSat::ConsultarSessao(int sessao, TipoEmissao tipo,
                                                    const AoEmitir& ao_emitir) {
  if (!sat_.Inicializado()) sat_.Inicializar();
  Eventos eventos{sat_};
  sat_.OnRespostaVenda = [&](sat::TPdvSAT& s) {
    const TRespostaVenda venda = LerConsultaSessao(s.RespostaComando(), sessao, tipo);
    if (venda.Veredito == TVeredito::Emitida && ao_emitir) ao_emitir(venda, venda.Original);
  };
  TRespostaAutoridade r;
  try {
    sat_.ConsultarNumeroSessao(sessao);
  } catch (...) {
    // Rethrown only when the device gave no text. Otherwise the text is still read for a verdict
    // and the failure travels in Erro.
    if (sat_.RespostaComando().empty()) throw;  // no answer at all
    r.Erro = std::current_exception();
  }
  r.Texto = sat_.RespostaComando();
  r.Venda = LerConsultaSessao(r.Texto, sessao, tipo);
  // A stored sale inside an 11000 answer is decoded from its own coding.
  if (r.Venda.Veredito == TVeredito::Emitida && !r.Erro &&
      sat_.Resposta().codigoDeRetorno() == 11000) {
    try {
      sat_.CarregarResposta(r.Venda.Original);
    } catch (...) {
      r.Erro = std::current_exception();
    }
  }
  return r;
}

void TAutoridadeSat::Carregar(const std::string& resposta) { sat_.CarregarResposta(resposta); }

const cfe::TCFe* TAutoridadeSat::Documento() {
  // Needs both a 6000 return code and a decoded coupon with an ID. A coupon left in memory from an
  // earlier answer is not returned.
  if (sat_.Resposta().codigoDeRetorno() != 6000 || sat_.CFe().infCFe.ID.empty()) return nullptr;
  return &sat_.CFe();
}

const sat::TCFeCanc* TAutoridadeSat::Cancelamento() {
  if (sat_.Resposta().codigoDeRetorno() != 7000 || sat_.CFeCanc().ID.empty()) return nullptr;
  return &sat_.CFeCanc();
}

}  // namespace tarvik::model
