/*
 * Fills a TNFe from NFC-e or nfeProc text by walking its groups with a cfe::TXmlScanner: each Ler*
 * method extracts a group with rExtrai and then reads its fields, which are looked up in the group
 * last extracted, so a group's own fields must be read before a nested group is extracted. LerXml
 * runs the sections in document order. LerDet alone narrows the scanner to one det at a time and
 * restores the full text afterwards. Attributes are read from a group's start tag by atributo.
 */
#include "nfe/nfe_reader.h"

#include <optional>

#include "base/exceptions.h"
#include "base/number_parse.h"
#include "base/text.h"
#include "nfe/data_hora.h"

namespace tarvik::nfe {
namespace {

// The trailing space keeps detPag and other tags that begin with "det" from matching; a <det> with
// no attribute is not found either.
constexpr std::string_view kDetInicio = "<det ";
constexpr std::string_view kDetFim = "</det>";
// Only this exact start tag ends the stretch searched for items.
constexpr std::string_view kTotal = "<total>";

// The value of attribute `nome` in the first start tag of `texto` (escaping undone), read
// pair by pair so that a value holding another name is never taken for it; empty when
// absent.
std::string atributo(std::string_view texto, std::string_view nome) {
  // The first '<' opens the tag and its name is skipped up to whitespace, '>' or '/'; any byte up
  // to a space counts as whitespace.
  size_t i = texto.find('<');
  if (i == std::string_view::npos) return {};
  ++i;
  auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (i < texto.size() && !branco(texto[i]) && texto[i] != '>' && texto[i] != '/') ++i;
  // Example: in <infProt x="Id=1" Id="ID2"> the name "Id" yields "ID2", since the value of x is
  // skipped whole.
  while (i < texto.size()) {
    while (i < texto.size() && branco(texto[i])) ++i;
    // Reaching the end of the tag without a match, or a malformed pair (a name with no '=', an
    // unquoted or unclosed value), gives empty.
    if (i >= texto.size() || texto[i] == '>' || texto[i] == '/') return {};
    size_t inicio_nome = i;
    while (i < texto.size() && texto[i] != '=' && !branco(texto[i]) && texto[i] != '>') ++i;
    std::string_view nome_lido = texto.substr(inicio_nome, i - inicio_nome);
    while (i < texto.size() && branco(texto[i])) ++i;
    if (i >= texto.size() || texto[i] != '=') return {};
    ++i;
    while (i < texto.size() && branco(texto[i])) ++i;
    if (i >= texto.size() || (texto[i] != '"' && texto[i] != '\'')) return {};
    // Either quote may delimit, and the value runs to the next quote of the same kind, so
    // nItem='2' reads like nItem="2".
    char aspas = texto[i++];
    size_t fim = texto.find(aspas, i);
    if (fim == std::string_view::npos) return {};
    if (nome_lido == nome) return cfe::TXmlScanner::DesfazerEscape(texto.substr(i, fim - i));
    i = fim + 1;
  }
  return {};
}

}  // namespace

Currency TNFeR::Valor(std::string_view tag) {
  // The decimal passes through a double on its way into Currency.
  return Currency::FromDouble(Scanner.rCampoDecimal(tag));
}

// The element's raw text goes to LerDataHora, which gives an empty TDataHora for empty text and
// raises base::EConvertError for a malformed one.
TDataHora TNFeR::DataHora(std::string_view tag) { return LerDataHora(Scanner.rConteudo(tag)); }

// Reads from the address group the caller has just extracted; emit and dest share it because both
// use TenderEmit.
void TNFeR::LerEndereco(TenderEmit& e) {
  e.xLgr = Scanner.rCampoStr("xLgr");
  e.nro = Scanner.rCampoStr("nro");
  e.xCpl = Scanner.rCampoStr("xCpl");
  e.xBairro = Scanner.rCampoStr("xBairro");
  e.cMun = Scanner.rCampoInt("cMun");
  e.xMun = Scanner.rCampoStr("xMun");
  e.UF = Scanner.rCampoStr("UF");
  e.CEP = Scanner.rCampoStr("CEP");
  e.cPais = Scanner.rCampoInt("cPais");
  e.xPais = Scanner.rCampoStr("xPais");
  e.fone = Scanner.rCampoStr("fone");
}

void TNFeR::LerXml() {
  LerInfNFe();
  LerIde();
  LerEmit();
  LerDest();
  // LerDet restores the scanner to the whole text before LerTotal and the later sections search
  // it.
  LerDet();
  LerTotal();
  LerPag();
  LerInfAdic();
  LerInfRespTec();
  LerInfNFeSupl();
  LerSignature();
  LerProtNFe();
}

void TNFeR::LerInfNFe() {
  // A missing infNFe leaves the defaults; versao is replaced only when its attribute is present,
  // Id always (empty when absent).
  if (Scanner.rExtrai(1, "infNFe").empty()) return;
  std::string versao = atributo(Scanner.Grupo(), "versao");
  if (!versao.empty()) NFe.infNFe.versao = versao;
  NFe.infNFe.Id = atributo(Scanner.Grupo(), "Id");
}

void TNFeR::LerIde() {
  if (Scanner.rExtrai(1, "ide").empty()) return;
  Tide& ide = NFe.ide;
  ide.cUF = Scanner.rCampoInt("cUF");
  ide.cNF = Scanner.rCampoInt("cNF");
  ide.natOp = Scanner.rCampoStr("natOp");
  ide.mod = Scanner.rCampoInt("mod");
  ide.serie = Scanner.rCampoInt("serie");
  ide.nNF = Scanner.rCampoInt("nNF");
  ide.dhEmi = DataHora("dhEmi");
  ide.tpNF = Scanner.rCampoInt("tpNF");
  ide.idDest = Scanner.rCampoInt("idDest");
  ide.cMunFG = Scanner.rCampoInt("cMunFG");
  ide.tpImp = Scanner.rCampoInt("tpImp");
  ide.tpEmis = Scanner.rCampoInt("tpEmis");
  ide.cDV = Scanner.rCampoInt("cDV");
  ide.tpAmb = Scanner.rCampoInt("tpAmb");
  ide.finNFe = Scanner.rCampoInt("finNFe");
  ide.indFinal = Scanner.rCampoInt("indFinal");
  ide.indPres = Scanner.rCampoInt("indPres");
  ide.procEmi = Scanner.rCampoInt("procEmi");
  ide.verProc = Scanner.rCampoStr("verProc");
  ide.dhCont = DataHora("dhCont");
  ide.xJust = Scanner.rCampoStr("xJust");
}

void TNFeR::LerEmit() {
  if (Scanner.rExtrai(1, "emit").empty()) return;
  TEmit& emit = NFe.emit;
  emit.CNPJ = Scanner.rCampoStr("CNPJ");
  emit.xNome = Scanner.rCampoStr("xNome");
  emit.xFant = Scanner.rCampoStr("xFant");
  emit.IE = Scanner.rCampoStr("IE");
  emit.IM = Scanner.rCampoStr("IM");
  emit.CNAE = Scanner.rCampoStr("CNAE");
  emit.CRT = Scanner.rCampoInt("CRT");
  // Extracted only after the emit fields are read, because later reads look inside enderEmit.
  if (!Scanner.rExtrai(2, "enderEmit").empty()) LerEndereco(emit.enderEmit);
}

void TNFeR::LerDest() {
  if (Scanner.rExtrai(1, "dest").empty()) return;
  TDest& dest = NFe.dest;
  dest.CNPJ = Scanner.rCampoStr("CNPJ");
  dest.CPF = Scanner.rCampoStr("CPF");
  dest.idEstrangeiro = Scanner.rCampoStr("idEstrangeiro");
  dest.xNome = Scanner.rCampoStr("xNome");
  // An absent or zero indIEDest keeps the default 9.
  if (int ind = Scanner.rCampoInt("indIEDest"); ind != 0) dest.indIEDest = ind;
  dest.email = Scanner.rCampoStr("email");
  if (!Scanner.rExtrai(2, "enderDest").empty()) LerEndereco(dest.enderDest);
}

void TNFeR::LerDet() {
  // Items are read one by one, each search kept inside its own item.
  std::string_view text = Scanner.Arquivo();
  // Items are sought only between the first "<det " and "<total>"; a missing total, or one before
  // the first det, extends the stretch to the end of the text.
  size_t first = text.find(kDetInicio);
  size_t total = text.find(kTotal);
  if (first == std::string_view::npos) return;
  if (total == std::string_view::npos || total < first) total = text.size();
  std::string_view stretch = text.substr(first, total - first);
  for (size_t start; (start = stretch.find(kDetInicio)) != std::string_view::npos;) {
    // An item runs from its "<det " through its "</det>"; an unclosed one takes the rest of the
    // stretch, which also ends the loop.
    size_t end = stretch.find(kDetFim, start);
    end = end == std::string_view::npos ? stretch.size() : end + kDetFim.size();
    std::string_view item = stretch.substr(start, end - start);
    stretch.remove_prefix(end);

    // The window makes rExtrai(1, "det") and the field reads see this item only; without it every
    // pass would land on the first det.
    Scanner.DefinirJanela(item);
    Scanner.rExtrai(1, "det");
    // nItem is taken as written, with no check of order or uniqueness; a non-numeric value such as
    // "x" raises base::EConvertError.
    std::string numero = atributo(Scanner.Grupo(), "nItem");
    std::optional<int> nItem = base::ParseInt(numero);
    if (!nItem) throw base::EConvertError("\"" + numero + "\" não é um valor inteiro válido");
    Tdet& det = NFe.det.emplace_back();
    det.nItem = *nItem;
    LerItem(det);
  }
  Scanner.RestaurarJanela();
}

void TNFeR::LerItem(Tdet& det) {
  // Read while det is still the current group, before prod or imposto is extracted.
  det.infAdProd = Scanner.rCampoStr("infAdProd");
  TProd& p = det.prod;
  // Defaults such as cEAN "SEM GTIN" are replaced by what is read, so an absent cEAN becomes
  // empty.
  if (!Scanner.rExtrai(2, "prod").empty()) {
    p.cProd = Scanner.rCampoStr("cProd");
    p.cEAN = Scanner.rCampoStr("cEAN");
    p.xProd = Scanner.rCampoStr("xProd");
    p.NCM = Scanner.rCampoStr("NCM");
    p.CEST = Scanner.rCampoStr("CEST");
    p.CFOP = Scanner.rCampoStr("CFOP");
    p.uCom = Scanner.rCampoStr("uCom");
    p.qCom = Valor("qCom");
    p.vUnCom = Valor("vUnCom");
    p.vProd = Valor("vProd");
    p.cEANTrib = Scanner.rCampoStr("cEANTrib");
    p.uTrib = Scanner.rCampoStr("uTrib");
    p.qTrib = Valor("qTrib");
    p.vUnTrib = Valor("vUnTrib");
    p.vFrete = Valor("vFrete");
    p.vSeg = Valor("vSeg");
    p.vDesc = Valor("vDesc");
    p.vOutro = Valor("vOutro");
    p.indTot = Scanner.rCampoInt("indTot");
  }
  TImposto& imposto = det.imposto;
  // Without imposto the item keeps the default taxes (PIS and COFINS with CST 99).
  if (Scanner.rExtrai(2, "imposto").empty()) return;
  // vTotTrib belongs to imposto itself, so it is read before ICMS is extracted.
  imposto.vTotTrib = Valor("vTotTrib");
  if (!Scanner.rExtrai(3, "ICMS").empty()) {
    TICMS& icms = imposto.ICMS;
    icms.orig = Scanner.rCampoInt("orig");
    // Both CST and CSOSN are kept; the writer chooses the group from CSOSN when it is filled.
    icms.CST = Scanner.rCampoStr("CST");
    icms.CSOSN = Scanner.rCampoStr("CSOSN");
    // rCampoInt runs first, but its result is kept only when modBC has content, so an absent modBC
    // leaves the default 3.
    if (int mod = Scanner.rCampoInt("modBC"); !Scanner.rConteudo("modBC").empty()) icms.modBC = mod;
    icms.vBC = Valor("vBC");
    icms.pICMS = Valor("pICMS");
    icms.vICMS = Valor("vICMS");
    icms.pFCP = Valor("pFCP");
    icms.vFCP = Valor("vFCP");
    icms.vICMSDeson = Valor("vICMSDeson");
    icms.motDesICMS = Scanner.rCampoInt("motDesICMS");
    icms.vBCSTRet = Valor("vBCSTRet");
    icms.pST = Valor("pST");
    icms.vICMSSubstituto = Valor("vICMSSubstituto");
    icms.vICMSSTRet = Valor("vICMSSTRet");
  }
  // PIS is sought at the same level as ICMS, inside imposto, so the CST read next is the PIS one:
  // "01" against the ICMS "00" in the nfeProc test.
  if (!Scanner.rExtrai(3, "PIS").empty()) {
    TPIS& pis = imposto.PIS;
    pis.CST = Scanner.rCampoStr("CST");
    pis.vBC = Valor("vBC");
    pis.pPIS = Valor("pPIS");
    pis.vPIS = Valor("vPIS");
    pis.qBCProd = Valor("qBCProd");
    pis.vAliqProd = Valor("vAliqProd");
  }
  if (!Scanner.rExtrai(3, "COFINS").empty()) {
    TCOFINS& cofins = imposto.COFINS;
    cofins.CST = Scanner.rCampoStr("CST");
    cofins.vBC = Valor("vBC");
    cofins.pCOFINS = Valor("pCOFINS");
    cofins.vCOFINS = Valor("vCOFINS");
    cofins.qBCProd = Valor("qBCProd");
    cofins.vAliqProd = Valor("vAliqProd");
  }
}

void TNFeR::LerTotal() {
  // Both total and its ICMSTot must be present, or the totals keep their defaults.
  if (Scanner.rExtrai(1, "total").empty() || Scanner.rExtrai(2, "ICMSTot").empty()) return;
  TICMSTot& t = NFe.total.ICMSTot;
  t.vBC = Valor("vBC");
  t.vICMS = Valor("vICMS");
  t.vICMSDeson = Valor("vICMSDeson");
  t.vFCP = Valor("vFCP");
  t.vBCST = Valor("vBCST");
  t.vST = Valor("vST");
  t.vFCPST = Valor("vFCPST");
  t.vFCPSTRet = Valor("vFCPSTRet");
  t.vProd = Valor("vProd");
  t.vFrete = Valor("vFrete");
  t.vSeg = Valor("vSeg");
  t.vDesc = Valor("vDesc");
  t.vII = Valor("vII");
  t.vIPI = Valor("vIPI");
  t.vIPIDevol = Valor("vIPIDevol");
  t.vPIS = Valor("vPIS");
  t.vCOFINS = Valor("vCOFINS");
  t.vOutro = Valor("vOutro");
  t.vNF = Valor("vNF");
  t.vTotTrib = Valor("vTotTrib");
}

void TNFeR::LerPag() {
  if (Scanner.rExtrai(1, "pag").empty()) return;
  // vTroco is read from pag before any detPag is extracted.
  NFe.pag.vTroco = Valor("vTroco");
  // n counts the detPag groups from 1 until one is not found; each found group appends one
  // TdetPag.
  for (int n = 1; !Scanner.rExtrai(2, "detPag", "", n).empty(); ++n) {
    TdetPag& d = NFe.pag.detPag.emplace_back();
    // An empty or absent indPag gives -1, which the writer leaves out.
    d.indPag = Scanner.rConteudo("indPag").empty() ? -1 : Scanner.rCampoInt("indPag");
    d.tPag = Scanner.rCampoStr("tPag");
    d.xPag = Scanner.rCampoStr("xPag");
    d.vPag = Valor("vPag");
    // Without card, tpIntegra stays 0 and the writer omits the group.
    if (Scanner.rExtrai(3, "card").empty()) continue;
    d.card.tpIntegra = Scanner.rCampoInt("tpIntegra");
    d.card.CNPJ = Scanner.rCampoStr("CNPJ");
    d.card.tBand = Scanner.rCampoStr("tBand");
    d.card.cAut = Scanner.rCampoStr("cAut");
  }
}

void TNFeR::LerInfAdic() {
  if (Scanner.rExtrai(1, "infAdic").empty()) return;
  NFe.infAdic.infAdFisco = Scanner.rCampoStr("infAdFisco");
  NFe.infAdic.infCpl = Scanner.rCampoStr("infCpl");
}

void TNFeR::LerInfRespTec() {
  if (Scanner.rExtrai(1, "infRespTec").empty()) return;
  TinfRespTec& r = NFe.infRespTec;
  r.CNPJ = Scanner.rCampoStr("CNPJ");
  r.xContato = Scanner.rCampoStr("xContato");
  r.email = Scanner.rCampoStr("email");
  r.fone = Scanner.rCampoStr("fone");
  r.idCSRT = Scanner.rCampoStr("idCSRT");
  r.hashCSRT = Scanner.rCampoStr("hashCSRT");
}

void TNFeR::LerInfNFeSupl() {
  if (Scanner.rExtrai(1, "infNFeSupl").empty()) return;
  NFe.infNFeSupl.qrCode = Scanner.rCampoStr("qrCode");
  NFe.infNFeSupl.urlChave = Scanner.rCampoStr("urlChave");
}

void TNFeR::LerSignature() {
  if (Scanner.rExtrai(1, "Signature").empty()) return;
  TSignature& s = NFe.Signature;
  std::string_view grupo = Scanner.Grupo();
  // URI is an attribute of Reference, deeper inside Signature, so atributo is given the text from
  // that tag on.
  size_t referencia = grupo.find("<Reference");
  if (referencia != std::string_view::npos) s.URI = atributo(grupo.substr(referencia), "URI");
  s.DigestValue = Scanner.rCampoStr("DigestValue");
  s.SignatureValue = Scanner.rCampoStr("SignatureValue");
  s.X509Certificate = Scanner.rCampoStr("X509Certificate");
}

void TNFeR::LerProtNFe() {
  // A plain NFe has no protNFe, so cStat stays 0 and Presente() is false.
  if (Scanner.rExtrai(1, "protNFe").empty()) return;
  TprotNFe& prot = NFe.protNFe;
  if (std::string versao = atributo(Scanner.Grupo(), "versao"); !versao.empty())
    prot.versao = versao;
  // The protNFe versao is kept even when infProt is missing.
  if (Scanner.rExtrai(2, "infProt").empty()) return;
  TinfProt& inf = prot.infProt;
  // Id is optional on infProt; it is empty when absent.
  inf.Id = atributo(Scanner.Grupo(), "Id");
  inf.tpAmb = Scanner.rCampoInt("tpAmb");
  inf.verAplic = Scanner.rCampoStr("verAplic");
  inf.chNFe = Scanner.rCampoStr("chNFe");
  inf.dhRecbto = DataHora("dhRecbto");
  inf.nProt = Scanner.rCampoStr("nProt");
  inf.digVal = Scanner.rCampoStr("digVal");
  inf.cStat = Scanner.rCampoInt("cStat");
  inf.xMotivo = Scanner.rCampoStr("xMotivo");
  inf.cMsg = Scanner.rCampoStr("cMsg");
  inf.xMsg = Scanner.rCampoStr("xMsg");
}

// Takes the text by value and moves it into the scanner; the reader fills the local TNFe through
// its reference, and that object is returned.
TNFe LerNFe(std::string xml) {
  TNFe nfe;
  TNFeR leitor(nfe);
  leitor.Scanner.SetArquivo(std::move(xml));
  leitor.LerXml();
  return nfe;
}

}  // namespace tarvik::nfe
