// TCFe: one CF-e-SAT document in memory, either the sale the application hands to
// the SAT device or the signed coupon the device gives back. Properties carry the
// element names of the XML layout; coded values are enumeration members. TCFe owns
// every group and list item; writing is done by TCFeW (cfe_writer.h), reading by
// TCFeR (cfe_reader.h).
#pragma once

#include <memory>
#include <string>

#include "base/currency.h"
#include "base/date_time.h"
#include "base/object_list.h"
#include "cfe/conversao.h"

namespace tarvik::cfe {

using base::Currency;
using base::TDateTime;

class TGerador;

// Layout versions at which the writer and reader change what they write or read.
inline constexpr Currency kVersao007 = Currency::FromRaw(700);
inline constexpr Currency kVersao008 = Currency::FromRaw(800);
inline constexpr Currency kVersao009 = Currency::FromRaw(900);

class TInfCFe {
 public:
  Currency versao;          // layout of the coupon; selects what the reader reads
  Currency versaoDadosEnt;  // layout of the sale input; selects what the writer writes
  int versaoSB = 0;
  std::string ID;  // after reading: the 44-digit access key without "CFe"
};

class Tide {
 public:
  int cUF = 0;
  int cNF = 0;
  int modelo = 0;
  int nserieSAT = 0;
  int nCFe = 0;
  int cDV = 0;
  TTipoAmbiente tpAmb = taHomologacao;
  std::string CNPJ;  // the software house's
  std::string signAC;
  std::string assinaturaQRCODE;
  int numeroCaixa = 0;

  // dEmi and hEmi are two views of one stored date-time of issue: reading dEmi gives
  // its day, hEmi its time of day; setting one keeps the other part.
  TDateTime dEmi() const;
  TDateTime hEmi() const;
  void SetdEmi(TDateTime value);
  void SethEmi(TDateTime value);
  TDateTime DataHoraEmissao() const { return data_hora_emissao_; }
  void SetDataHoraEmissao(TDateTime value) { data_hora_emissao_ = value; }

 private:
  TDateTime data_hora_emissao_ = 0;
};

class TenderEmit {
 public:
  std::string xLgr, nro, xCpl, xBairro, xMun;
  int CEP = 0;
};

class TEmit {
 public:
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IM;
  TRegTrib cRegTrib = RTSimplesNacional;
  TRegTribISSQN cRegTribISSQN = RTISSNenhum;
  TindRatISSQN indRatISSQN = irSim;
};

class TDest {
 public:
  std::string CNPJCPF;  // CNPJ or CPF in any punctuation
  std::string xNome;
};

class TEntrega {
 public:
  std::string xLgr, nro, xCpl, xBairro, xMun, UF;
};

class TobsFiscoDetCollectionItem {
 public:
  std::string xCampoDet;
  std::string xTextoDet;
};
class TobsFiscoDetCollection : public base::TPdvObjectList<TobsFiscoDetCollectionItem> {};

class TProd {
 public:
  std::string cProd;
  std::string cEAN;
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;
  bool EhCombustivel = false;  // unit value with three decimals, indRegra truncation
  Currency qCom;
  double vUnCom = 0;
  Currency vProd;
  TindRegra indRegra = irArredondamento;  // set by the writer from EhCombustivel
  Currency vDesc;
  Currency vOutro;
  Currency vItem;
  Currency vRatDesc;
  Currency vRatAcr;
  TobsFiscoDetCollection obsFiscoDet;
};

class TICMS {
 public:
  TOrigemMercadoria orig = oeNacional;
  TCSTIcms CST = cst00;
  TCSOSNIcms CSOSN = csosnVazio;
  Currency pICMS;
  Currency vICMS;
};

class TPIS {
 public:
  TCstPis CST = pis01;
  Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

class TPISST {
 public:
  Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
};

class TCOFINS {
 public:
  TCstCofins CST = cof01;
  Currency vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;
};

class TCOFINSST {
 public:
  Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

class TISSQN {
 public:
  Currency vDeducISSQN, vBC, vAliq, vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  std::string cServTribMun;
  int cNatOp = 0;  // above 0 makes the item a service (ISSQN instead of ICMS)
  TindIncentivo indIncFisc = iiNao;
};

class TImposto {
 public:
  Currency vItem12741;
  TICMS ICMS;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
};

class TDetCollectionItem {
 public:
  int nItem = 0;  // written into the item group; the filler numbers the items
  TProd Prod;
  TImposto Imposto;
  std::string infAdProd;
};
class TDetCollection : public base::TPdvObjectList<TDetCollectionItem> {};

class TICMSTot {
 public:
  Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
};

class TISSQNtot {
 public:
  Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
};

class TDescAcrEntr {
 public:
  Currency vDescSubtot, vAcresSubtot;
};

class TTotal {
 public:
  TICMSTot ICMSTot;
  Currency vCFe;
  TISSQNtot ISSQNtot;
  TDescAcrEntr DescAcrEntr;
  Currency vCFeLei12741;
};

class TMPCollectionItem {
 public:
  TCodigoMP cMP = mpDinheiro;
  Currency vMP;
  int cAdmC = 0;
  std::string cAut;
};

// Payment entries and the change; Clear also zeroes vTroco.
class TMPCollection : public base::TPdvObjectList<TMPCollectionItem> {
 public:
  Currency vTroco;
  void Clear() override;
};

class TobsFiscoCollectionItem {
 public:
  std::string xCampo;
  std::string xTexto;
};
class TobsFiscoCollection : public base::TPdvObjectList<TobsFiscoCollectionItem> {};

class TInfAdic {
 public:
  std::string infCpl;
  TobsFiscoCollection obsFisco;  // where layouts up to 0.07 place the observations
};

// The device's XML signature, written with a generator of its own.
class TSignature {
 public:
  TSignature();
  ~TSignature();
  TSignature(const TSignature&) = delete;
  TSignature& operator=(const TSignature&) = delete;

  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  void Assign(const TSignature& source);  // copies the four texts
  void Clear();
  // Writes the Signature group into Gerador(); true when no alert was collected.
  bool GerarXML();
  TGerador& Gerador() { return *gerador_; }

 private:
  std::unique_ptr<TGerador> gerador_;
};

class TCFe {
 public:
  TCFe();
  ~TCFe();
  TCFe(const TCFe&) = delete;
  TCFe& operator=(const TCFe&) = delete;

  TInfCFe infCFe;
  Tide ide;
  TEmit Emit;
  TDest Dest;
  TEntrega Entrega;
  TDetCollection Det;
  TTotal Total;
  TMPCollection Pagto;
  TInfAdic InfAdic;
  TobsFiscoCollection obsFisco;  // document-level, layouts 0.08 and later
  TSignature signature;

  // Writer options: set at construction, untouched by Clear.
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  int TamanhoIdentacao = 3;
  bool AjustarTagNro = true;  // zero-fill a one- or two-digit street number

  // Resets the whole content (not the writer options).
  void Clear();
  // Resets the content of one sale; keeps infCFe, the device- and installation-bound
  // part of ide (cUF, modelo, nserieSAT, tpAmb, CNPJ, signAC, numeroCaixa) and Emit.
  void ClearSessao();

  // Writes the document as UTF-8 XML behind the declaration: the sale input when
  // ApenasTagsAplicacao, the full coupon otherwise. Keeps the result in XMLOriginal.
  // Never fails on content: the writer's alerts are dropped.
  std::string GerarXML(bool ApenasTagsAplicacao);
  // XMLOriginal when not empty, otherwise GerarXML(false).
  std::string GetAsXMLString();
  std::string AsXMLString() { return GetAsXMLString(); }
  // Reads the XML into the document (a device's coupon, holding <nserieSAT>, clears
  // it first; a sale input is laid over it). On success XMLOriginal := AValue byte for
  // byte; on failure (base::EConvertError) XMLOriginal and NomeArquivo are kept.
  void SetXMLString(const std::string& AValue);
  void SetAsXMLString(const std::string& AValue) { SetXMLString(AValue); }

  // Read a file / write GetAsXMLString() to it. Failures raise (base::EFileError, the
  // reader's errors); the result is always true.
  bool LoadFromFile(const std::string& AFileName);
  bool SaveToFile(const std::string& AFileName);

  const std::string& XMLOriginal() const { return xml_original_; }
  const std::string& NomeArquivo() const { return nome_arquivo_; }

 private:
  std::string xml_original_;
  std::string nome_arquivo_;
};

}  // namespace tarvik::cfe
