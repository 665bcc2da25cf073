// The cancellation of an authorized NFC-e: event 110111 in an envEvento (versao 1.00) of
// one evento, signed over infEvento (Id "ID110111" + key + nSeqEvento in 2 digits), written
// byte for byte as TNFeW writes the note.
#pragma once

#include <string>

#include "nfe/nfe.h"

namespace tarvik::nfe {

class TCertificadoA1;

struct TEventoCancelamento {
  int cOrgao = 35;
  int tpAmb = 2;
  std::string CNPJ;   // the emitter's
  std::string chNFe;  // the 44-digit key
  std::string nProt;  // the authorization's protocol
  std::string xJust;  // 15 to 255 characters
  TDataHora dhEvento;
  int nSeqEvento = 1;

  std::string Id() const;  // "ID110111" + chNFe + nSeqEvento (2 digits)
};

// The evento element (with the NF-e namespace, no XML declaration), with `assinatura`
// when its DigestValue is filled. Raises base::EPdvException when xJust is out of bounds.
std::string EscreverEventoCancelamento(const TEventoCancelamento& evento,
                                       const TSignature& assinatura = {});

// The signed evento element.
std::string AssinarEventoCancelamento(const TEventoCancelamento& evento,
                                      const TCertificadoA1& certificado);

// The envEvento of lot `idLote` (1 to 15 digits) around one signed evento element.
std::string GerarEnvEvento(const std::string& evento_assinado, long long idLote);

}  // namespace tarvik::nfe
