// TNFeR: fills a TNFe from NFC-e XML text — an NFe, or an nfeProc (the note and the
// authority's protNFe) — with the tolerance of the CF-e scanner (cfe::TXmlScanner):
// missing groups are skipped, missing fields give empty values. Letter case of tags and
// namespace declarations do not matter; prefixed tags are not read.
#pragma once

#include <string>

#include "cfe/xml_scanner.h"
#include "nfe/nfe.h"

namespace tarvik::nfe {

class TNFeR {
 public:
  explicit TNFeR(TNFe& ANFe) : NFe(ANFe) {}

  // Reads Scanner.Arquivo() into the document, which should be fresh. A malformed
  // date-time or item number raises base::EConvertError.
  void LerXml();

  cfe::TXmlScanner Scanner;
  TNFe& NFe;

 private:
  void LerInfNFe();
  void LerIde();
  void LerEmit();
  void LerDest();
  void LerDet();
  void LerItem(Tdet& det);
  void LerTotal();
  void LerPag();
  void LerInfAdic();
  void LerInfRespTec();
  void LerInfNFeSupl();
  void LerSignature();
  void LerProtNFe();

  Currency Valor(std::string_view tag);
  TDataHora DataHora(std::string_view tag);
  void LerEndereco(TenderEmit& e);
};

// The document an NFC-e text holds (see TNFeR).
TNFe LerNFe(std::string xml);

}  // namespace tarvik::nfe
