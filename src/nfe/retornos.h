// The authority's answers as plain values: retEnviNFe with its protNFe, retConsSitNFe and
// retConsStatServ (layout 4.00). The protNFe is also kept as its bytes stand in the answer,
// for the nfeProc.
#pragma once

#include <optional>
#include <string>

namespace tarvik::nfe {

struct TProtNFe {
  std::string tpAmb, verAplic, chNFe, dhRecbto, nProt, digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string texto;  // the protNFe element as received
};

struct TRetEnviNFe {
  int cStat = 0;  // of the lot: 104 processed; otherwise the lot itself was refused
  std::string xMotivo, dhRecbto;
  std::optional<TProtNFe> protNFe;  // the note's own result
};

struct TRetConsSitNFe {
  int cStat = 0;  // 100 authorized, 101 cancelled, 217 unknown ...
  std::string xMotivo, chNFe;
  std::optional<TProtNFe> protNFe;
  std::string procEventoNFe;  // as received, when the note has events
};

struct TRetConsStatServ {
  int cStat = 0;  // 107 in operation, 108/109 down
  std::string xMotivo, dhRecbto;
  int tMed = 0;
};

// Each throws base::EPdvException when `texto` is not that element.
TRetEnviNFe LerRetEnviNFe(const std::string& texto);
TRetConsSitNFe LerRetConsSitNFe(const std::string& texto);
TRetConsStatServ LerRetConsStatServ(const std::string& texto);

}  // namespace tarvik::nfe
