#include "cfe/cfe.h"
#include "model/autoridade.h"
#include "sat/pdv_sat.h"

namespace tarvik::model {
namespace {

// Clears the component's events however the command ends.
struct Eventos {
  sat::TPdvSAT& sat;
  ~Eventos() {
    sat.OnGetNumeroSessao = nullptr;
    sat.OnRespostaVenda = nullptr;
  }
};

}  // namespace

void TAutoridadeSat::Verificar() { sat_.ConsultarSAT(); }

TRespostaAutoridade TAutoridadeSat::Emitir(const std::string& documento, int sessao,
                                           const TAutoridade::AoEmitir& ao_emitir) {
  Eventos eventos{sat_};
  // The sale command takes the given number; later commands draw their own.
  if (sessao)
    sat_.OnGetNumeroSessao = [sessao, primeiro = true](int& numero) mutable {
      if (primeiro) numero = sessao;
      primeiro = false;
    };
  sat_.OnRespostaVenda = [&](sat::TPdvSAT& s) {
    const TRespostaVenda venda = LerRespostaVenda(s.RespostaComando(), s.numeroSessao());
    if (venda.Veredito == TVeredito::Emitida && ao_emitir) ao_emitir(venda, s.RespostaComando());
  };
  TRespostaAutoridade r;
  try {
    sat_.EnviarDadosVenda(documento);
  } catch (...) {
    r.Erro = std::current_exception();
  }
  r.Texto = sat_.RespostaComando();
  r.Venda = LerRespostaVenda(r.Texto, sat_.numeroSessao());
  return r;
}

TRespostaAutoridade TAutoridadeSat::Consultar(int sessao, const TAutoridade::AoEmitir& ao_emitir) {
  if (!sat_.Inicializado()) sat_.Inicializar();
  Eventos eventos{sat_};
  sat_.OnRespostaVenda = [&](sat::TPdvSAT& s) {
    const TRespostaVenda venda = LerConsultaSessao(s.RespostaComando(), sessao);
    if (venda.Veredito == TVeredito::Emitida && ao_emitir) ao_emitir(venda, venda.Original);
  };
  TRespostaAutoridade r;
  try {
    sat_.ConsultarNumeroSessao(sessao);
  } catch (...) {
    if (sat_.RespostaComando().empty()) throw;  // no answer at all
    r.Erro = std::current_exception();
  }
  r.Texto = sat_.RespostaComando();
  r.Venda = LerConsultaSessao(r.Texto, sessao);
  // A stored sale inside an 11000 answer is decoded from its own coding.
  if (r.Venda.Veredito == TVeredito::Emitida && !r.Erro &&
      sat_.Resposta().codigoDeRetorno() != 6000) {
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
  if (sat_.Resposta().codigoDeRetorno() != 6000 || sat_.CFe().infCFe.ID.empty()) return nullptr;
  return &sat_.CFe();
}

}  // namespace tarvik::model
