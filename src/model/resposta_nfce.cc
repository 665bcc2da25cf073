#include "model/resposta_nfce.h"

#include "nfe/nfe_proc.h"

namespace tarvik::model {
namespace {

bool autorizado(int cStat) { return cStat == 100 || cStat == 150; }
bool denegado(int cStat) { return cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302; }
// The service, not the note: down, blocking the CNPJ for a while, or failing inside.
bool fora_do_ar(int cStat) { return cStat == 108 || cStat == 109 || cStat == 656 || cStat == 999; }

// The key an answer of 539 names: "... [chNFe:KEY]".
std::string chave_citada(const std::string& xMotivo) {
  const size_t i = xMotivo.find("chNFe:");
  if (i == std::string::npos) return "";
  std::string chave;
  for (size_t j = i + 6; j < xMotivo.size() && chave.size() < 44; ++j)
    if (xMotivo[j] >= '0' && xMotivo[j] <= '9') chave += xMotivo[j];
  return chave.size() == 44 ? chave : "";
}

// The common part: how the call ended. True when there is a message to read.
template <typename TRetorno>
bool respondida(const nfe::TResultado<TRetorno>& resultado, TRespostaNfce& r) {
  if (resultado.Ok()) return true;
  r.erro = resultado.erro;
  // An answer that is no message (a SOAP Fault, a broken body) may still follow work done.
  r.Veredito = resultado.desfecho == nfe::TDesfecho::NaoEnviada ? TVereditoNfce::ForaDoAr
                                                                : TVereditoNfce::Incerta;
  r.NumeroLivre = resultado.desfecho == nfe::TDesfecho::NaoEnviada;
  return false;
}

}  // namespace

std::string TRespostaNfce::Texto() const {
  if (cStat == 0) return erro.empty() ? std::string("sem resposta") : erro;
  return "cStat " + std::to_string(cStat) + ": " + xMotivo;
}

TRespostaNfce LerAutorizacaoNfce(const nfe::TResultado<nfe::TAutorizacao>& resultado,
                                 const std::string& chave) {
  TRespostaNfce r;
  if (!respondida(resultado, r)) return r;
  const nfe::TRetEnviNFe& ret = resultado.retorno.ret;
  r.cStat = ret.cStat;
  r.xMotivo = ret.xMotivo;
  if (ret.cStat == 104 && ret.protNFe) {
    r.cStat = ret.protNFe->cStat;
    r.xMotivo = ret.protNFe->xMotivo;
  }
  if (autorizado(r.cStat) && !resultado.retorno.nfeProc.empty()) {
    r.Veredito = TVereditoNfce::Autorizada;
    r.NfeProc = resultado.retorno.nfeProc;
  } else if (r.cStat == 204) {
    r.Veredito = TVereditoNfce::Duplicada;
    r.ChaveConsultar = chave;
  } else if (r.cStat == 539) {
    r.Veredito = TVereditoNfce::Duplicada;
    r.ChaveConsultar = chave_citada(r.xMotivo);
    if (r.ChaveConsultar.empty()) r.Veredito = TVereditoNfce::Rejeitada;
  } else if (denegado(r.cStat)) {
    r.Veredito = TVereditoNfce::Denegada;
  } else if (fora_do_ar(r.cStat)) {
    // Refused before the note was looked at: nothing kept under its number.
    r.Veredito = TVereditoNfce::ForaDoAr;
    r.NumeroLivre = true;
  } else {
    r.Veredito = TVereditoNfce::Rejeitada;
    // A voided number (206) is gone; any other refusal kept nothing.
    r.NumeroLivre = r.cStat != 206;
  }
  return r;
}

TRespostaNfce LerConsultaNfce(const nfe::TResultado<nfe::TRetConsSitNFe>& resultado,
                              const std::string& chave, const std::string& nfe) {
  TRespostaNfce r;
  if (!respondida(resultado, r)) return r;
  const nfe::TRetConsSitNFe& ret = resultado.retorno;
  r.cStat = ret.cStat;
  r.xMotivo = ret.xMotivo;
  const nfe::TProtNFe* prot = ret.protNFe ? &*ret.protNFe : nullptr;
  // 101/151/155: authorized, then cancelled; the note was issued all the same.
  const bool emitida = autorizado(r.cStat) || r.cStat == 101 || r.cStat == 151 || r.cStat == 155;
  if (emitida && prot && autorizado(prot->cStat) && prot->chNFe == chave) {
    r.Veredito = TVereditoNfce::Autorizada;
    r.NfeProc = nfe::ComporNfeProc(nfe::TextoDaNFe(nfe), prot->texto);
  } else if (r.cStat == 217) {
    r.Veredito = TVereditoNfce::Desconhecida;
    r.NumeroLivre = true;
  } else if (denegado(r.cStat) || (prot && denegado(prot->cStat))) {
    r.Veredito = TVereditoNfce::Denegada;
  } else if (fora_do_ar(r.cStat)) {
    r.Veredito = TVereditoNfce::ForaDoAr;
  } else {
    // Anything else says nothing sure of the note.
    r.Veredito = TVereditoNfce::Incerta;
  }
  return r;
}

}  // namespace tarvik::model
