// The authority's answers as plain values: retEnviNFe with its protNFe, retConsSitNFe,
// retConsStatServ (layout 4.00), retEnvEvento with its retEvento (1.00) and retInutNFe.
// The protNFe, retEvento and retInutNFe are also kept as their bytes stand in the answer,
// for the documents to keep (nfeProc, procEventoNFe, procInutNFe).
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

struct TRetEvento {
  int cStat = 0;  // 135, 136, 155 registered; anything else refused
  std::string xMotivo, chNFe, tpEvento, nProt, dhRegEvento;
  int nSeqEvento = 0;
  std::string texto;  // the retEvento element as received
  bool Registrado() const { return cStat == 135 || cStat == 136 || cStat == 155; }
};

struct TRetEnvEvento {
  int cStat = 0;  // of the lot: 128 processed; otherwise the lot itself was refused
  std::string xMotivo;
  std::optional<TRetEvento> retEvento;  // the (one) event's own result
  bool Registrado() const { return cStat == 128 && retEvento && retEvento->Registrado(); }
  // "cStat N: xMotivo" of the event, or of the lot when it has none.
  std::string Motivo() const;
};

struct TRetInutNFe {
  int cStat = 0;  // 102 homologated; anything else refused
  std::string xMotivo, nProt, dhRecbto;
  std::string texto;  // the retInutNFe element as received
  bool Homologada() const { return cStat == 102; }
};

// Each throws base::EPdvException when `texto` is not that element.
TRetEnviNFe LerRetEnviNFe(const std::string& texto);
TRetConsSitNFe LerRetConsSitNFe(const std::string& texto);
TRetConsStatServ LerRetConsStatServ(const std::string& texto);
TRetEnvEvento LerRetEnvEvento(const std::string& texto);
TRetInutNFe LerRetInutNFe(const std::string& texto);

}  // namespace tarvik::nfe
