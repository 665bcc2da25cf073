// What the DANFE NFC-e prints of a note and of its authorization answer, taken from the
// XML and the authorization answer, nothing else; filled from the document model by
// danfe_nfce_nfe.h.
#pragma once

#include <string>
#include <vector>

#include "base/currency.h"
#include "base/date_time.h"

namespace tarvik::receipt {

struct TDanfeEndereco {
  std::string xLgr, nro, xCpl, xBairro, xMun, UF, CEP;
};

struct TDanfeItem {
  std::string cProd;
  std::string xProd;
  base::Currency qCom;
  std::string uCom;
  double vUnCom = 0;  // up to 10 decimals
  base::Currency vProd;
  base::Currency vDesc;
  base::Currency vOutro;  // with the item's freight and insurance
};

struct TDanfePagamento {
  std::string tPag;  // two digits
  std::string xPag;  // the description of "99 outros", when given
  base::Currency vPag;
};

struct TDanfeNFCe {
  // Emitter.
  std::string CNPJ, xNome, xFant, IE;
  TDanfeEndereco EnderEmit;

  // Identification: ide's tpAmb 1 produção / 2 homologação, tpEmis 9 offline contingency.
  int tpAmb = 1;
  int tpEmis = 1;
  int nNF = 0;
  int serie = 0;
  base::TDateTime dhEmi = 0;  // as written, the emitter's local time

  std::vector<TDanfeItem> Itens;

  // Totals: vProd, vDesc and the additions (vOutro + vFrete + vSeg), vNF, vTotTrib.
  base::Currency vProd, vDesc, vAcrescimo, vNF, vTotTrib;
  std::vector<TDanfePagamento> Pagamentos;
  base::Currency vTroco;

  // Consumer: CNPJ (14 digits), CPF (11) or foreign id; all empty when not identified.
  std::string DestCNPJ, DestCPF, DestIdEstrangeiro, DestNome;
  TDanfeEndereco EnderDest;

  std::string infCpl;

  std::string Chave;     // 44 digits
  std::string qrCode;    // infNFeSupl
  std::string urlChave;  // infNFeSupl

  // Authorization (protNFe/infProt): empty nProt when not authorized.
  std::string nProt;
  base::TDateTime dhRecbto = 0;
};

// The description printed for a payment code ("01" "Dinheiro", ...); xPag, or "Outros"
// without one, for "99" and unknown codes.
std::string DescricaoPagamento(const TDanfePagamento& pagamento);

}  // namespace tarvik::receipt
