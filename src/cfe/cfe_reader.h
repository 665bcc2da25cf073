// TCFeR: fills a TCFe from CF-e XML text, group by group, with the tolerance of the
// scanner (TXmlScanner): missing groups are skipped, missing fields give empty values,
// unknown codes give each table's fallback. A coupon completed by a device (holding
// "<nserieSAT>") clears the document first; a sale input is laid over it.
#pragma once

#include "cfe/cfe.h"
#include "cfe/descricao_grupo.h"
#include "cfe/xml_scanner.h"

namespace tarvik::cfe {

class TCFeR {
 public:
  explicit TCFeR(TCFe& ACFe) : CFe(ACFe) {}

  // Reads Scanner.Arquivo() into the document; true. A malformed date or time or an
  // item number that is not an integer raises base::EConvertError.
  bool LerXml();

  TXmlScanner Scanner;
  TCFe& CFe;

 private:
  void LerInfCFe();
  void LerIde();
  void LerEmit();
  void LerDest();
  void LerEntrega();
  void LerDet();
  void LerItem(int nItem);
  void LerTotal();
  void LerPagto();
  void LerInfAdic();
  void LerObsFiscoDocumento();
  void LerSignature();
  // A group described as a table (grupos.h), at level `nivel`: every element of it.
  template <class G>
  void LerGrupo(int nivel, const TGrupo<G>& grupo, G& valores);

  char aspas_ = '"';
};

}  // namespace tarvik::cfe
