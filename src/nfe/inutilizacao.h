// The voiding (inutilização) of a range of NFC-e numbers never issued: inutNFe versao 4.00,
// signed over infInut (Id "ID" + cUF + AA + CNPJ + "65" + série (3) + first (9) + last (9)),
// written byte for byte as TNFeW writes the note.
#pragma once

#include <string>

#include "nfe/nfe.h"

namespace tarvik::nfe {

class TCertificadoA1;

struct TInutilizacao {
  int tpAmb = 2;
  int cUF = 35;
  int ano = 0;  // 2 digits
  std::string CNPJ;
  int serie = 1;
  int nNFIni = 0, nNFFin = 0;
  std::string xJust;  // 15 to 255 characters

  std::string Id() const;
};

// Raises base::EPdvException (what is wrong, in Portuguese) unless 1 <= nNFIni <= nNFFin <=
// 999999999, série 0 to 999, ano 0 to 99, a 14-digit CNPJ and xJust of 15 to 255 characters.
void ConferirInutilizacao(const TInutilizacao& inutilizacao);

// The inutNFe element (with the NF-e namespace, no XML declaration), with `assinatura`
// when its DigestValue is filled; checked by ConferirInutilizacao first.
std::string EscreverInutNFe(const TInutilizacao& inutilizacao, const TSignature& assinatura = {});

// The signed inutNFe element.
std::string AssinarInutNFe(const TInutilizacao& inutilizacao, const TCertificadoA1& certificado);

}  // namespace tarvik::nfe
