/*
 * Turns a TCFe into an ordered JSON tree whose keys follow the order in which they are written
 * here, one object per document group. Every Currency goes through amount(), coded values through
 * the conversao text functions, and the date-time of issue is split into a day text and a time
 * text. Lists become arrays that start as json::array(), so an empty list is written as [] and
 * never as null. Items are built one at a time by item_json and then gathered into the "Det"
 * array.
 */
#include "cfe/cfe_json.h"

#include "base/date_time.h"
#include "base/number_format.h"

namespace tarvik::cfe {
namespace {

using json = nlohmann::ordered_json;

std::string amount(base::Currency value) { return value.ToFixed(4); }

json obs_fisco(const TobsFiscoCollection& lista) {
  json out = json::array();
  for (const TobsFiscoCollectionItem& obs : lista) out.push_back({{"xCampo", obs.xCampo}, {"xTexto", obs.xTexto}});
  return out;
}

// The whole item becomes one nested object. Its obsFiscoDet array is filled before the braced
// initializer because that initializer needs a finished value.
json item_json(const TDetCollectionItem& item) {
  const TProd& p = item.Prod;
  json obs = json::array();
  // Starts as an empty array so an item without detail observations shows [].
  for (const TobsFiscoDetCollectionItem& o : p.obsFiscoDet)
    obs.push_back({{"xCampoDet", o.xCampoDet}, {"xTextoDet", o.xTextoDet}});
  const TImposto& i = item.Imposto;
  // Each braced list of key-value pairs becomes a JSON object. vUnCom is a double, not a Currency,
  // so it goes through FormatDecimal instead of amount(). EhCombustivel is a JSON boolean, and
  // nItem, cMunFG and cNatOp are JSON numbers.
  return {
      {"nItem", item.nItem},
      {"Prod",
       {{"cProd", p.cProd}, {"cEAN", p.cEAN}, {"xProd", p.xProd}, {"NCM", p.NCM},
        {"CEST", p.CEST}, {"CFOP", p.CFOP}, {"uCom", p.uCom}, {"EhCombustivel", p.EhCombustivel},
        {"qCom", amount(p.qCom)}, {"vUnCom", base::FormatDecimal(p.vUnCom, 10)},
        {"vProd", amount(p.vProd)}, {"indRegra", indRegraToStr(p.indRegra)},
        {"vDesc", amount(p.vDesc)}, {"vOutro", amount(p.vOutro)}, {"vItem", amount(p.vItem)},
        {"vRatDesc", amount(p.vRatDesc)}, {"vRatAcr", amount(p.vRatAcr)}, {"obsFiscoDet", obs}}},
      {"Imposto",
       {{"vItem12741", amount(i.vItem12741)},
        {"ICMS",
         {{"orig", OrigToStr(i.ICMS.orig)}, {"CST", CSTICMSToStr(i.ICMS.CST)},
          {"CSOSN", CSOSNIcmsToStr(i.ICMS.CSOSN)}, {"pICMS", amount(i.ICMS.pICMS)},
          {"vICMS", amount(i.ICMS.vICMS)}}},
        {"PIS",
         {{"CST", CSTPISToStr(i.PIS.CST)}, {"vBC", amount(i.PIS.vBC)}, {"pPIS", amount(i.PIS.pPIS)},
          {"vPIS", amount(i.PIS.vPIS)}, {"qBCProd", amount(i.PIS.qBCProd)},
          {"vAliqProd", amount(i.PIS.vAliqProd)}}},
        {"PISST",
         {{"vBc", amount(i.PISST.vBc)}, {"pPis", amount(i.PISST.pPis)},
          {"qBCProd", amount(i.PISST.qBCProd)}, {"vAliqProd", amount(i.PISST.vAliqProd)},
          {"vPIS", amount(i.PISST.vPIS)}}},
        {"COFINS",
         {{"CST", CSTCOFINSToStr(i.COFINS.CST)}, {"vBC", amount(i.COFINS.vBC)},
          {"pCOFINS", amount(i.COFINS.pCOFINS)}, {"vCOFINS", amount(i.COFINS.vCOFINS)},
          {"vAliqProd", amount(i.COFINS.vAliqProd)}, {"qBCProd", amount(i.COFINS.qBCProd)}}},
        {"COFINSST",
         {{"vBC", amount(i.COFINSST.vBC)}, {"pCOFINS", amount(i.COFINSST.pCOFINS)},
          {"qBCProd", amount(i.COFINSST.qBCProd)}, {"vAliqProd", amount(i.COFINSST.vAliqProd)},
          {"vCOFINS", amount(i.COFINSST.vCOFINS)}}},
        {"ISSQN",
         {{"vDeducISSQN", amount(i.ISSQN.vDeducISSQN)}, {"vBC", amount(i.ISSQN.vBC)},
          {"vAliq", amount(i.ISSQN.vAliq)}, {"vISSQN", amount(i.ISSQN.vISSQN)},
          {"cMunFG", i.ISSQN.cMunFG}, {"cListServ", i.ISSQN.cListServ},
          {"cServTribMun", i.ISSQN.cServTribMun}, {"cNatOp", i.ISSQN.cNatOp},
          {"indIncFisc", indIncentivoToStr(i.ISSQN.indIncFisc)}}}}},
      {"infAdProd", item.infAdProd}};
}

}  // namespace

// The groups are read in a fixed order and built into one object; the cfe argument is only read.
json CFeToJson(const TCFe& cfe) {
  const Tide& ide = cfe.ide;
  const TEmit& emit = cfe.Emit;
  const TenderEmit& ender = emit.EnderEmit;
  const TTotal& t = cfe.Total;
  // Items are converted one by one through item_json; a document without items gives "Det": [].
  json det = json::array();
  for (const TDetCollectionItem& item : cfe.Det) det.push_back(item_json(item));
  // Each payment entry becomes one object; vTroco stays outside the array, next to "MP".
  json pagto = json::array();
  for (const TMPCollectionItem& mp : cfe.Pagto)
    pagto.push_back({{"cMP", CodigoMPToStr(mp.cMP)}, {"vMP", amount(mp.vMP)}, {"cAdmC", mp.cAdmC},
                     {"cAut", mp.cAut}});
  // The single stored date-time of issue comes out as two texts: the day through ide.dEmi() and
  // the time of day through ide.hEmi(). "Pagto" mirrors the pgto group: an "MP" array of entries
  // plus the change.
  return {
      {"infCFe",
       {{"versao", amount(cfe.infCFe.versao)}, {"versaoDadosEnt", amount(cfe.infCFe.versaoDadosEnt)},
        {"versaoSB", cfe.infCFe.versaoSB}, {"ID", cfe.infCFe.ID}}},
      {"ide",
       {{"cUF", ide.cUF}, {"cNF", ide.cNF}, {"modelo", ide.modelo}, {"nserieSAT", ide.nserieSAT},
        {"nCFe", ide.nCFe}, {"dEmi", base::FormatDateTime("yyyy-mm-dd", ide.dEmi())},
        {"hEmi", base::FormatDateTime("hh:nn:ss", ide.hEmi())}, {"cDV", ide.cDV},
        {"tpAmb", TpAmbToStr(ide.tpAmb)}, {"CNPJ", ide.CNPJ}, {"signAC", ide.signAC},
        {"assinaturaQRCODE", ide.assinaturaQRCODE}, {"numeroCaixa", ide.numeroCaixa}}},
      {"Emit",
       {{"CNPJ", emit.CNPJ}, {"xNome", emit.xNome}, {"xFant", emit.xFant},
        {"EnderEmit",
         {{"xLgr", ender.xLgr}, {"nro", ender.nro}, {"xCpl", ender.xCpl},
          {"xBairro", ender.xBairro}, {"xMun", ender.xMun}, {"CEP", ender.CEP}}},
        {"IE", emit.IE}, {"IM", emit.IM}, {"cRegTrib", RegTribToStr(emit.cRegTrib)},
        {"cRegTribISSQN", RegTribISSQNToStr(emit.cRegTribISSQN)},
        {"indRatISSQN", indRatISSQNToStr(emit.indRatISSQN)}}},
      {"Dest", {{"CNPJCPF", cfe.Dest.CNPJCPF}, {"xNome", cfe.Dest.xNome}}},
      {"Entrega",
       {{"xLgr", cfe.Entrega.xLgr}, {"nro", cfe.Entrega.nro}, {"xCpl", cfe.Entrega.xCpl},
        {"xBairro", cfe.Entrega.xBairro}, {"xMun", cfe.Entrega.xMun}, {"UF", cfe.Entrega.UF}}},
      {"Det", det},
      {"Total",
       {{"ICMSTot",
         {{"vICMS", amount(t.ICMSTot.vICMS)}, {"vProd", amount(t.ICMSTot.vProd)},
          {"vDesc", amount(t.ICMSTot.vDesc)}, {"vPIS", amount(t.ICMSTot.vPIS)},
          {"vCOFINS", amount(t.ICMSTot.vCOFINS)}, {"vPISST", amount(t.ICMSTot.vPISST)},
          {"vCOFINSST", amount(t.ICMSTot.vCOFINSST)}, {"vOutro", amount(t.ICMSTot.vOutro)}}},
        {"vCFe", amount(t.vCFe)},
        {"ISSQNtot",
         {{"vBC", amount(t.ISSQNtot.vBC)}, {"vISS", amount(t.ISSQNtot.vISS)},
          {"vPIS", amount(t.ISSQNtot.vPIS)}, {"vCOFINS", amount(t.ISSQNtot.vCOFINS)},
          {"vPISST", amount(t.ISSQNtot.vPISST)}, {"vCOFINSST", amount(t.ISSQNtot.vCOFINSST)}}},
        {"DescAcrEntr",
         {{"vDescSubtot", amount(t.DescAcrEntr.vDescSubtot)},
          {"vAcresSubtot", amount(t.DescAcrEntr.vAcresSubtot)}}},
        {"vCFeLei12741", amount(t.vCFeLei12741)}}},
      {"Pagto", {{"MP", pagto}, {"vTroco", amount(cfe.Pagto.vTroco)}}},
      {"InfAdic", {{"infCpl", cfe.InfAdic.infCpl}, {"obsFisco", obs_fisco(cfe.InfAdic.obsFisco)}}},
      {"obsFisco", obs_fisco(cfe.obsFisco)},
      {"signature",
       {{"URI", cfe.signature.URI}, {"DigestValue", cfe.signature.DigestValue},
        {"SignatureValue", cfe.signature.SignatureValue},
        {"X509Certificate", cfe.signature.X509Certificate}}}};
}

}  // namespace tarvik::cfe
