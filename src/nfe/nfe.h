// TNFe: one NFC-e (model 65, NF-e layout 4.00) in memory — the note as written and
// signed, and, once authorised, the authority's protocol that makes it an nfeProc.
// Members carry the element names of the layout; codes are the layout's own values
// (integers, or texts where the layout pads them: CST "00", tPag "01"). Optional
// groups are written only when they hold something (see each class). Writing is done
// by TNFeW (nfe_writer.h), reading by TNFeR (nfe_reader.h).
#pragma once

#include <string>
#include <vector>

#include "base/currency.h"
#include "base/date_time.h"

namespace tarvik::nfe {

using base::Currency;
using base::TDateTime;

inline constexpr const char* kVersaoNFe = "4.00";
inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// A local date and time with its offset from UTC, written "AAAA-MM-DDThh:mm:ss-03:00".
struct TDataHora {
  TDateTime valor = 0;     // 0: absent
  int fusoMinutos = -180;  // São Paulo
  bool Vazia() const { return valor == 0; }
};

class TinfNFe {
 public:
  std::string versao = kVersaoNFe;
  std::string Id;  // "NFe" + the 44-digit access key
  // The access key (Id without "NFe"), or empty.
  std::string Chave() const;
};

class Tide {
 public:
  int cUF = 35;
  int cNF = 0;  // 8 digits, written zero-padded
  std::string natOp = "VENDA";
  int mod = 65;
  int serie = 1;
  int nNF = 0;
  TDataHora dhEmi;
  int tpNF = 1;    // saída
  int idDest = 1;  // operação interna
  int cMunFG = 0;
  int tpImp = 4;   // DANFE NFC-e
  int tpEmis = 1;  // 1 normal, 9 contingência off-line
  int cDV = 0;
  int tpAmb = 2;  // 1 produção, 2 homologação
  int finNFe = 1;
  int indFinal = 1;
  int indPres = 1;
  int procEmi = 0;
  std::string verProc;
  TDataHora dhCont;   // only with tpEmis != 1
  std::string xJust;  // only with tpEmis != 1
};

class TenderEmit {
 public:
  std::string xLgr, nro, xCpl, xBairro;
  int cMun = 0;
  std::string xMun, UF;
  std::string CEP;  // 8 digits; always written for the emitter, else only when filled
  int cPais = 0;    // 1058 Brasil; 0: not written (nor xPais)
  std::string xPais;
  std::string fone;
};

class TEmit {
 public:
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  TenderEmit enderEmit;
  std::string IE;
  std::string IM;
  std::string CNAE;  // written only with IM
  int CRT = 1;       // 1 Simples Nacional, 2 excesso de sublimite, 3 regime normal, 4 MEI
};

using TenderDest = TenderEmit;

// Written when it has CNPJ, CPF or idEstrangeiro; enderDest when its xLgr is filled.
class TDest {
 public:
  std::string CNPJ;
  std::string CPF;
  std::string idEstrangeiro;
  std::string xNome;
  TenderDest enderDest;
  int indIEDest = 9;  // não contribuinte
  std::string email;
  bool Presente() const { return !CNPJ.empty() || !CPF.empty() || !idEstrangeiro.empty(); }
};

class TProd {
 public:
  std::string cProd;
  std::string cEAN = "SEM GTIN";
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;
  Currency qCom;    // written with 4 decimals
  Currency vUnCom;  // written with 2 to 4 decimals (trailing zeros past the 2nd dropped)
  Currency vProd;
  std::string cEANTrib = "SEM GTIN";
  std::string uTrib;
  Currency qTrib;
  Currency vUnTrib;
  Currency vFrete, vSeg, vDesc, vOutro;  // zero: not written
  int indTot = 1;
};

// The ICMS group is chosen by CSOSN when it is filled (Simples Nacional: 102, 103, 300,
// 400 → ICMSSN102; 500 → ICMSSN500), else by CST (00 → ICMS00; 40, 41, 50 → ICMS40;
// 60 → ICMS60). Only the fields of the chosen group are written; the optional ones
// when not zero.
class TICMS {
 public:
  int orig = 0;
  std::string CST;
  std::string CSOSN;
  int modBC = 3;  // valor da operação
  Currency vBC, pICMS, vICMS;
  Currency pFCP, vFCP;
  Currency vICMSDeson;
  int motDesICMS = 0;
  Currency vBCSTRet, pST, vICMSSubstituto, vICMSSTRet;
  // The element name of the group the CST/CSOSN selects; empty for one not handled.
  std::string Grupo() const;
};

// PIS and COFINS: the group by CST — 01, 02 → Aliq; 03 → Qtde; 04 to 09 → NT; any other
// → Outr (with vBC and the rate, or qBCProd and vAliqProd when qBCProd is not zero).
class TPIS {
 public:
  std::string CST = "99";
  Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

class TCOFINS {
 public:
  std::string CST = "99";
  Currency vBC, pCOFINS, vCOFINS, qBCProd, vAliqProd;
};

class TImposto {
 public:
  Currency vTotTrib;  // Lei 12.741; zero: not written
  TICMS ICMS;
  TPIS PIS;
  TCOFINS COFINS;
};

class Tdet {
 public:
  int nItem = 0;
  TProd prod;
  TImposto imposto;
  std::string infAdProd;
};

class TICMSTot {
 public:
  Currency vBC, vICMS, vICMSDeson, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc,
      vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF;
  Currency vTotTrib;  // zero: not written
};

class TTotal {
 public:
  TICMSTot ICMSTot;
};

class TTransp {
 public:
  int modFrete = 9;  // sem ocorrência de transporte
};

// Written when tpIntegra is 1 or 2.
class Tcard {
 public:
  int tpIntegra = 0;  // 1 TEF integrado, 2 POS
  std::string CNPJ;   // credenciadora
  std::string tBand;
  std::string cAut;
};

class TdetPag {
 public:
  int indPag = -1;          // 0 à vista, 1 a prazo; -1: not written
  std::string tPag = "01";  // 01 dinheiro, 03 crédito, 04 débito, 17 PIX, 99 outros…
  std::string xPag;         // with tPag 99
  Currency vPag;
  Tcard card;
};

class Tpag {
 public:
  std::vector<TdetPag> detPag;
  Currency vTroco;  // zero: not written
};

class TinfAdic {
 public:
  std::string infAdFisco;
  std::string infCpl;
};

// Written when CNPJ is filled.
class TinfRespTec {
 public:
  std::string CNPJ, xContato, email, fone;
  std::string idCSRT, hashCSRT;  // both or none
};

class TinfNFeSupl {
 public:
  std::string qrCode;
  std::string urlChave;
};

// The enveloped signature's values; the fixed parts (algorithms, transforms) are not
// kept: the writer writes them as the layout demands.
class TSignature {
 public:
  std::string URI;  // "#" + infNFe/@Id
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;
  bool Presente() const { return !SignatureValue.empty(); }
};

class TinfProt {
 public:
  std::string Id;  // optional attribute
  int tpAmb = 0;
  std::string verAplic;
  std::string chNFe;
  TDataHora dhRecbto;
  std::string nProt;  // 15 digits
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string cMsg, xMsg;
};

// The authority's answer for the note; present (and the document an nfeProc) when
// cStat is not zero.
class TprotNFe {
 public:
  std::string versao = kVersaoNFe;
  TinfProt infProt;
  bool Presente() const { return infProt.cStat != 0; }
};

class TNFe {
 public:
  TinfNFe infNFe;
  Tide ide;
  TEmit emit;
  TDest dest;
  std::vector<Tdet> det;
  TTotal total;
  TTransp transp;
  Tpag pag;
  TinfAdic infAdic;
  TinfRespTec infRespTec;
  TinfNFeSupl infNFeSupl;
  TSignature Signature;
  TprotNFe protNFe;  // filled from an nfeProc
};

}  // namespace tarvik::nfe
