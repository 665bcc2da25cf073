// What an answer of the authority's web service means for an NFC-e, as pure functions:
// the issue, the recovery and the offline notes' transmission decide from these alone.
#pragma once

#include <string>

#include "nfe/cliente_autoridade.h"

namespace tarvik::model {

enum class TVereditoNfce {
  Autorizada,    // 100, 150: the nfeProc is in hand
  Duplicada,     // 204 (the key was authorized before) or 539 (the number under another
                 // key): ask for ChaveConsultar; never a new number for it
  Denegada,      // 110, 205, 301, 302: the number is consumed, there is no note
  Rejeitada,     // any other refusal: there is no note
  Desconhecida,  // a consultation's 217: the authority keeps no such note
  ForaDoAr,      // never sent, or the service says it is down (108, 109, 656, 999)
  Incerta,       // it may have been acted on: ask by key before anything else
};

struct TRespostaNfce {
  TVereditoNfce Veredito = TVereditoNfce::Incerta;
  int cStat = 0;  // the note's own (protNFe), else the lot's or the consultation's
  std::string xMotivo;
  std::string NfeProc;         // Autorizada
  std::string ChaveConsultar;  // Duplicada
  bool NumeroLivre = false;    // the authority kept nothing under the number
  std::string Texto() const;   // "cStat 225: motivo", or why there is no answer
  std::string erro;            // the transport's or the message's failure
};

// The answer of NFeAutorizacao4 for the signed note `nfe` of key `chave`.
TRespostaNfce LerAutorizacaoNfce(const nfe::TResultado<nfe::TAutorizacao>& resultado,
                                 const std::string& chave);

// The answer of NFeConsultaProtocolo4 for key `chave`, whose signed note is `nfe` (the
// nfeProc is composed of it and the protocol).
TRespostaNfce LerConsultaNfce(const nfe::TResultado<nfe::TRetConsSitNFe>& resultado,
                              const std::string& chave, const std::string& nfe);

}  // namespace tarvik::model
