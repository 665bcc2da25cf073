/*
 * Serialises a TNFe into NFC-e XML. GerarNFe writes the NFe element, GerarNfeProc wraps it
 * together with protNFe in an nfeProc, and GerarXmlNFe picks between them by whether a protocol is
 * present. Every part is appended to the one buffer s_ through element helpers, in the layout's
 * order, and each section decides which optional groups and fields to write. Amounts are formatted
 * from Currency's raw integer by decimal, with no floating point. Both generators clear s_ and
 * return a reference to it that stays valid until the next call.
 */
#include "nfe/nfe_writer.h"

namespace tarvik::nfe {
namespace {

// `valor` with exactly `decimais` (0..4) places, halves away from zero; with
// `minimo` < `decimais`, trailing zeros down to `minimo` places are dropped.
void decimal(std::string& s, Currency valor, int decimais, int minimo) {
  // Currency holds four implied decimals, so dividing the raw value by 10^(4 - decimais) keeps
  // decimais places.
  static constexpr unsigned long long kPotencia[] = {1, 10, 100, 1000, 10000};
  long long raw = valor.raw();
  if (raw < 0) s.push_back('-');
  // Negating in unsigned arithmetic gives the magnitude even for the most negative raw value.
  unsigned long long abs =
      raw < 0 ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
  unsigned long long passo = kPotencia[4 - decimais];
  // Adding half a step rounds halves away from zero: raw 12345 (1.2345) at 2 places gives (12345 +
  // 50) / 100 = 123, written "1.23", and raw 12350 gives 124, written "1.24".
  unsigned long long arredondado = (abs + passo / 2) / passo;
  unsigned long long fracao = arredondado % kPotencia[decimais];
  EscreverInteiro(s, arredondado / kPotencia[decimais]);
  // Trimming with 4 and 2: 1.5 (raw 15000) has fraction 5000, trimmed to 50 and written "1.50";
  // 1.2345 keeps all four places.
  while (decimais > minimo && fracao % 10 == 0) {
    fracao /= 10;
    --decimais;
  }
  if (decimais == 0) return;
  s.push_back('.');
  // Digits are written from the most significant one, so fraction 5 at two places prints "05".
  for (int i = decimais - 1; i >= 0; --i)
    s.push_back(static_cast<char>('0' + fracao / kPotencia[i] % 10));
}

}  // namespace

void TNFeW::Valor(const char* tag, Currency valor, int decimais) {
  Abre(tag);
  // Passing the same count as minimum turns trimming off.
  decimal(s_, valor, decimais, decimais);
  Fecha(tag);
}

void TNFeW::ValorOpcional(const char* tag, Currency valor, int decimais) {
  // Zero skips the whole element.
  if (!valor.IsZero()) Valor(tag, valor, decimais);
}

void TNFeW::ValorVariavel(const char* tag, Currency valor) {
  Abre(tag);
  // From 2 to 4 places; used for unit values and rates.
  decimal(s_, valor, 4, 2);
  Fecha(tag);
}

const std::string& TNFeW::GerarNFe(bool declaracao) {
  s_.clear();
  // An estimate of capacity per item; the string still grows as needed.
  s_.reserve(4096 + 1600 * NFe.det.size());
  if (declaracao) s_.append(kDeclaracaoXml);
  NFeElemento();
  return s_;
}

const std::string& TNFeW::GerarNfeProc() {
  s_.clear();
  s_.reserve(5120 + 1600 * NFe.det.size());
  // The declaration is always written here, and the root's versao comes from protNFe.
  s_.append(kDeclaracaoXml);
  s_.append("<nfeProc xmlns=\"");
  s_.append(kNamespaceNFe);
  s_.append("\" versao=\"");
  Escapado(NFe.protNFe.versao, true);
  s_.append("\">");
  NFeElemento();
  // The protocol follows the NFe element, inside nfeProc.
  ProtNFe();
  Fecha("nfeProc");
  return s_;
}

void TNFeW::NFeElemento() {
  s_.append("<NFe xmlns=\"");
  s_.append(kNamespaceNFe);
  s_.append("\"><infNFe versao=\"");
  Escapado(NFe.infNFe.versao, true);
  s_.append("\" Id=\"");
  Escapado(NFe.infNFe.Id, true);
  s_.append("\">");
  Ide();
  Emit();
  Dest();
  for (const Tdet& det : NFe.det) Det(det);
  Total();
  Abre("transp");
  Inteiro("modFrete", NFe.transp.modFrete);
  Fecha("transp");
  Pag();
  InfAdic();
  InfRespTec();
  Fecha("infNFe");
  // infNFeSupl and the signature go after infNFe closes, still inside NFe.
  InfNFeSupl();
  Assinatura(NFe.Signature);
  Fecha("NFe");
}

void TNFeW::Ide() {
  const Tide& ide = NFe.ide;
  Abre("ide");
  Inteiro("cUF", ide.cUF);
  // cNF is zero-padded to 8 digits and cMunFG to 7.
  Digitos("cNF", ide.cNF, 8);
  Texto("natOp", ide.natOp);
  Inteiro("mod", ide.mod);
  Inteiro("serie", ide.serie);
  Inteiro("nNF", ide.nNF);
  DataHora("dhEmi", ide.dhEmi);
  Inteiro("tpNF", ide.tpNF);
  Inteiro("idDest", ide.idDest);
  Digitos("cMunFG", ide.cMunFG, 7);
  Inteiro("tpImp", ide.tpImp);
  Inteiro("tpEmis", ide.tpEmis);
  Inteiro("cDV", ide.cDV);
  Inteiro("tpAmb", ide.tpAmb);
  Inteiro("finNFe", ide.finNFe);
  Inteiro("indFinal", ide.indFinal);
  Inteiro("indPres", ide.indPres);
  Inteiro("procEmi", ide.procEmi);
  Texto("verProc", ide.verProc);
  // The contingency fields need tpEmis other than 1 and a filled dhCont; xJust is then written
  // even if it is empty.
  if (ide.tpEmis != 1 && !ide.dhCont.Vazia()) {
    DataHora("dhCont", ide.dhCont);
    Texto("xJust", ide.xJust);
  }
  Fecha("ide");
}

void TNFeW::Endereco(const char* tag, const TenderEmit& e, bool cep_obrigatorio) {
  Abre(tag);
  Texto("xLgr", e.xLgr);
  Texto("nro", e.nro);
  TextoOpcional("xCpl", e.xCpl);
  Texto("xBairro", e.xBairro);
  Digitos("cMun", e.cMun, 7);
  Texto("xMun", e.xMun);
  Texto("UF", e.UF);
  // Only the emitter passes true; for dest an empty CEP is left out.
  if (cep_obrigatorio)
    Texto("CEP", e.CEP);
  else
    TextoOpcional("CEP", e.CEP);
  // cPais 0 leaves out both cPais and xPais.
  if (e.cPais != 0) {
    Inteiro("cPais", e.cPais);
    TextoOpcional("xPais", e.xPais);
  }
  TextoOpcional("fone", e.fone);
  Fecha(tag);
}

void TNFeW::Emit() {
  const TEmit& emit = NFe.emit;
  Abre("emit");
  Texto("CNPJ", emit.CNPJ);
  Texto("xNome", emit.xNome);
  TextoOpcional("xFant", emit.xFant);
  Endereco("enderEmit", emit.enderEmit, true);
  Texto("IE", emit.IE);
  // CNAE is considered only when IM is filled.
  if (!emit.IM.empty()) {
    Texto("IM", emit.IM);
    TextoOpcional("CNAE", emit.CNAE);
  }
  Inteiro("CRT", emit.CRT);
  Fecha("emit");
}

void TNFeW::Dest() {
  const TDest& dest = NFe.dest;
  // The group is absent unless CNPJ, CPF or idEstrangeiro is filled.
  if (!dest.Presente()) return;
  Abre("dest");
  // Only one identifier is written, by priority: with both CNPJ and CPF filled, just CNPJ goes
  // out.
  if (!dest.CNPJ.empty())
    Texto("CNPJ", dest.CNPJ);
  else if (!dest.CPF.empty())
    Texto("CPF", dest.CPF);
  else
    Texto("idEstrangeiro", dest.idEstrangeiro);
  TextoOpcional("xNome", dest.xNome);
  // enderDest is written only when its xLgr is filled.
  if (!dest.enderDest.xLgr.empty()) Endereco("enderDest", dest.enderDest, false);
  Inteiro("indIEDest", dest.indIEDest);
  TextoOpcional("email", dest.email);
  Fecha("dest");
}

void TNFeW::Det(const Tdet& det) {
  s_.append("<det nItem=\"");
  // A negative nItem is written as 0, since EscreverInteiro takes an unsigned value.
  EscreverInteiro(s_, static_cast<unsigned long long>(det.nItem < 0 ? 0 : det.nItem));
  s_.append("\">");
  Prod(det.prod);
  Imposto(det.imposto);
  TextoOpcional("infAdProd", det.infAdProd);
  Fecha("det");
}

void TNFeW::Prod(const TProd& p) {
  Abre("prod");
  Texto("cProd", p.cProd);
  Texto("cEAN", p.cEAN);
  Texto("xProd", p.xProd);
  Texto("NCM", p.NCM);
  TextoOpcional("CEST", p.CEST);
  Texto("CFOP", p.CFOP);
  Texto("uCom", p.uCom);
  // Quantities take 4 places; unit values take 2 to 4.
  Valor("qCom", p.qCom, 4);
  ValorVariavel("vUnCom", p.vUnCom);
  Valor("vProd", p.vProd);
  Texto("cEANTrib", p.cEANTrib);
  Texto("uTrib", p.uTrib);
  Valor("qTrib", p.qTrib, 4);
  ValorVariavel("vUnTrib", p.vUnTrib);
  ValorOpcional("vFrete", p.vFrete);
  ValorOpcional("vSeg", p.vSeg);
  ValorOpcional("vDesc", p.vDesc);
  ValorOpcional("vOutro", p.vOutro);
  Inteiro("indTot", p.indTot);
  Fecha("prod");
}

// The element names of PIS or COFINS.
struct TNomesPisCofins {
  const char* tributo;
  const char* aliquota;
  const char* valor;
  // Indexed by the result of grupo_pis_cofins.
  const char* grupos[4];  // Aliq, Qtde, NT, Outr
};

namespace {

constexpr TNomesPisCofins kPIS{"PIS", "pPIS", "vPIS", {"PISAliq", "PISQtde", "PISNT", "PISOutr"}};
constexpr TNomesPisCofins kCOFINS{
    "COFINS", "pCOFINS", "vCOFINS", {"COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr"}};

// The group the CST selects: 01, 02 Aliq; 03 Qtde; 04..09 NT; others Outr.
int grupo_pis_cofins(std::string_view cst) {
  if (cst == "01" || cst == "02") return 0;
  if (cst == "03") return 1;
  // Examples: "05" gives 2 (NT); "4", "10" or "49" give 3 (Outr).
  if (cst.size() == 2 && cst[0] == '0' && cst[1] >= '4' && cst[1] <= '9') return 2;
  return 3;
}

}  // namespace

void TNFeW::Imposto(const TImposto& imposto) {
  Abre("imposto");
  // vTotTrib comes before the taxes; PIS and COFINS are always written, ICMS only when its code
  // maps to a group.
  ValorOpcional("vTotTrib", imposto.vTotTrib);
  ICMS(imposto.ICMS);
  const TPIS& p = imposto.PIS;
  PisCofins(kPIS, p.CST, p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd);
  const TCOFINS& c = imposto.COFINS;
  PisCofins(kCOFINS, c.CST, c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd);
  Fecha("imposto");
}

void TNFeW::ICMS(const TICMS& icms) {
  std::string grupo = icms.Grupo();
  // An unhandled CST or CSOSN leaves the ICMS element out entirely.
  if (grupo.empty()) return;
  Abre("ICMS");
  Abre(grupo.c_str());
  Inteiro("orig", icms.orig);
  // CSOSN wins over CST, matching the way Grupo() chose the group.
  if (!icms.CSOSN.empty()) {
    Texto("CSOSN", icms.CSOSN);
  } else {
    Texto("CST", icms.CST);
  }
  if (grupo == "ICMS00") {
    Inteiro("modBC", icms.modBC);
    Valor("vBC", icms.vBC);
    ValorVariavel("pICMS", icms.pICMS);
    Valor("vICMS", icms.vICMS);
    // pFCP and vFCP are written as a pair, gated on the rate.
    if (!icms.pFCP.IsZero()) {
      ValorVariavel("pFCP", icms.pFCP);
      Valor("vFCP", icms.vFCP);
    }
  } else if (grupo == "ICMS40") {
    if (!icms.vICMSDeson.IsZero()) {
      Valor("vICMSDeson", icms.vICMSDeson);
      Inteiro("motDesICMS", icms.motDesICMS);
    }
  } else if (grupo == "ICMS60" || grupo == "ICMSSN500") {
    if (!icms.vBCSTRet.IsZero()) {
      Valor("vBCSTRet", icms.vBCSTRet);
      ValorVariavel("pST", icms.pST);
      ValorOpcional("vICMSSubstituto", icms.vICMSSubstituto);
      Valor("vICMSSTRet", icms.vICMSSTRet);
    }
  }
  Fecha(grupo.c_str());
  Fecha("ICMS");
}

void TNFeW::PisCofins(const TNomesPisCofins& nomes, std::string_view cst, Currency vBC,
                      Currency aliquota, Currency valor, Currency qBCProd, Currency vAliqProd) {
  int grupo = grupo_pis_cofins(cst);
  Abre(nomes.tributo);
  Abre(nomes.grupos[grupo]);
  Texto("CST", cst);
  // NT (2) carries only the CST. Example: CST "99" with qBCProd zero gives PISOutr with vBC, pPIS
  // and vPIS; with qBCProd 2 it gives qBCProd and vAliqProd instead.
  if (grupo != 2) {
    if (grupo == 1 || (grupo == 3 && !qBCProd.IsZero())) {
      Valor("qBCProd", qBCProd, 4);
      Valor("vAliqProd", vAliqProd, 4);
    } else {
      Valor("vBC", vBC);
      ValorVariavel(nomes.aliquota, aliquota);
    }
    Valor(nomes.valor, valor);
  }
  Fecha(nomes.grupos[grupo]);
  Fecha(nomes.tributo);
}

void TNFeW::Total() {
  const TICMSTot& t = NFe.total.ICMSTot;
  Abre("total");
  Abre("ICMSTot");
  Valor("vBC", t.vBC);
  Valor("vICMS", t.vICMS);
  Valor("vICMSDeson", t.vICMSDeson);
  Valor("vFCP", t.vFCP);
  Valor("vBCST", t.vBCST);
  Valor("vST", t.vST);
  Valor("vFCPST", t.vFCPST);
  Valor("vFCPSTRet", t.vFCPSTRet);
  Valor("vProd", t.vProd);
  Valor("vFrete", t.vFrete);
  Valor("vSeg", t.vSeg);
  Valor("vDesc", t.vDesc);
  Valor("vII", t.vII);
  Valor("vIPI", t.vIPI);
  Valor("vIPIDevol", t.vIPIDevol);
  Valor("vPIS", t.vPIS);
  Valor("vCOFINS", t.vCOFINS);
  Valor("vOutro", t.vOutro);
  Valor("vNF", t.vNF);
  // Every other total is written even when it is zero.
  ValorOpcional("vTotTrib", t.vTotTrib);
  Fecha("ICMSTot");
  Fecha("total");
}

void TNFeW::Pag() {
  Abre("pag");
  for (const TdetPag& d : NFe.pag.detPag) {
    Abre("detPag");
    // Any negative indPag, such as the default -1, leaves it out.
    if (d.indPag >= 0) Inteiro("indPag", d.indPag);
    Texto("tPag", d.tPag);
    TextoOpcional("xPag", d.xPag);
    Valor("vPag", d.vPag);
    // card is written only for tpIntegra 1 or 2, and each of its inner fields is optional.
    if (d.card.tpIntegra == 1 || d.card.tpIntegra == 2) {
      Abre("card");
      Inteiro("tpIntegra", d.card.tpIntegra);
      TextoOpcional("CNPJ", d.card.CNPJ);
      TextoOpcional("tBand", d.card.tBand);
      TextoOpcional("cAut", d.card.cAut);
      Fecha("card");
    }
    Fecha("detPag");
  }
  ValorOpcional("vTroco", NFe.pag.vTroco);
  Fecha("pag");
}

void TNFeW::InfAdic() {
  const TinfAdic& a = NFe.infAdic;
  // Skipped when both texts are blank by EmBranco's test.
  if (EmBranco(a.infAdFisco) && EmBranco(a.infCpl)) return;
  Abre("infAdic");
  TextoOpcional("infAdFisco", a.infAdFisco);
  TextoOpcional("infCpl", a.infCpl);
  Fecha("infAdic");
}

void TNFeW::InfRespTec() {
  const TinfRespTec& r = NFe.infRespTec;
  if (r.CNPJ.empty()) return;
  Abre("infRespTec");
  Texto("CNPJ", r.CNPJ);
  Texto("xContato", r.xContato);
  Texto("email", r.email);
  Texto("fone", r.fone);
  // The CSRT pair needs both values filled; one alone writes neither.
  if (!r.idCSRT.empty() && !r.hashCSRT.empty()) {
    Texto("idCSRT", r.idCSRT);
    Texto("hashCSRT", r.hashCSRT);
  }
  Fecha("infRespTec");
}

void TNFeW::InfNFeSupl() {
  // Gated on qrCode; urlChave is then always written.
  if (NFe.infNFeSupl.qrCode.empty()) return;
  Abre("infNFeSupl");
  Texto("qrCode", NFe.infNFeSupl.qrCode);
  Texto("urlChave", NFe.infNFeSupl.urlChave);
  Fecha("infNFeSupl");
}

void TNFeW::ProtNFe() {
  const TprotNFe& p = NFe.protNFe;
  const TinfProt& i = p.infProt;
  s_.append("<protNFe versao=\"");
  Escapado(p.versao, true);
  s_.append("\">");
  // The Id attribute appears only when it is filled.
  if (i.Id.empty()) {
    Abre("infProt");
  } else {
    s_.append("<infProt Id=\"");
    Escapado(i.Id, true);
    s_.append("\">");
  }
  Inteiro("tpAmb", i.tpAmb);
  Texto("verAplic", i.verAplic);
  Texto("chNFe", i.chNFe);
  DataHora("dhRecbto", i.dhRecbto);
  // nProt and digVal are optional; cMsg and xMsg go together, gated on cMsg.
  TextoOpcional("nProt", i.nProt);
  TextoOpcional("digVal", i.digVal);
  Inteiro("cStat", i.cStat);
  Texto("xMotivo", i.xMotivo);
  if (!i.cMsg.empty()) {
    Texto("cMsg", i.cMsg);
    Texto("xMsg", i.xMsg);
  }
  Fecha("infProt");
  Fecha("protNFe");
}

std::string GerarXmlNFe(const TNFe& nfe) {
  TNFeW w(nfe);
  // A present protocol (cStat not zero) selects nfeProc; the buffer is copied into the returned
  // string because the writer ends with this call.
  return nfe.protNFe.Presente() ? w.GerarNfeProc() : w.GerarNFe();
}

}  // namespace tarvik::nfe
