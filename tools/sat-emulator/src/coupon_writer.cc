/*
 * Writes the infCFe of sale and cancellation coupons directly as canonical XML text, the form that
 * is digested and signed. Canonical appends tags in the order each Write routine calls it,
 * escaping values by canonical rules. WriteSaleInfCFe and WriteCancellationInfCFe each assemble
 * one infCFe from the input, the device Settings and the Issue. SignDocument then wraps that text
 * in the root element with an enveloped signature whose digest is taken over exactly that text.
 * Any change in call order or escaping therefore changes the digest. AccessKey and QrCodeData
 * build the key with its check digit and the QR code text.
 */
#include "coupon_writer.h"

#include "amount.h"
#include "check_digits.h"

namespace satemu {
namespace {

// Appends elements in canonical form: no declaration, empty elements as start and
// end tag, attributes in the order given (callers give them sorted).
class Canonical {
 public:
  void Open(std::string_view name) { out_ += "<" + std::string(name) + ">"; }
  // Attributes are written in the order passed; nothing here sorts them.
  void Open(std::string_view name,
            std::initializer_list<std::pair<const char*, std::string>> attrs) {
    out_ += "<" + std::string(name);
    for (const auto& [attr, value] : attrs)
      out_ += " " + std::string(attr) + "=\"" + Escape(value, true) + "\"";
    out_ += ">";
  }
  void Close(std::string_view name) { out_ += "</" + std::string(name) + ">"; }
  // Empty text still gives a start and end tag: Leaf("xCpl", "") writes "<xCpl></xCpl>".
  void Leaf(std::string_view name, std::string_view text) {
    Open(name);
    out_ += Escape(text, false);
    Close(name);
  }
  // A Field that tests false writes nothing. A present but empty one writes an empty element.
  void Optional(std::string_view name, const Field& field) {
    if (field) Leaf(name, *field);
  }
  // Cents are written with two decimals: 1210 gives "12.10".
  void Money(std::string_view name, int64_t cents) { Leaf(name, FormatDecimal(cents, 2)); }
  void Pairs(const NamedTexts& fields) {
    for (const auto& [name, text] : fields) Leaf(name, text);
  }
  // Moves the text out, so it belongs at the end of a build.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// The Leaf calls set the element order. cDV is the key from index 43 on, its check digit.
// Cancellations pass with_tpAmb false and get no tpAmb.
void WriteIde(Canonical& w, const Settings& s, const Issue& issue, const Field& cnpj,
              const Field& signAC, const Field& numeroCaixa, bool with_tpAmb) {
  w.Open("ide");
  w.Leaf("cUF", s.cuf);
  w.Leaf("cNF", issue.cNF);
  w.Leaf("mod", "59");
  w.Leaf("nserieSAT", s.serial);
  w.Leaf("nCFe", issue.nCFe);
  w.Leaf("dEmi", issue.dEmi);
  w.Leaf("hEmi", issue.hEmi);
  w.Leaf("cDV", issue.key.substr(43));
  if (with_tpAmb) w.Leaf("tpAmb", s.tp_amb);
  w.Optional("CNPJ", cnpj);
  w.Optional("signAC", signAC);
  w.Leaf("assinaturaQRCODE", issue.assinaturaQRCODE);
  w.Optional("numeroCaixa", numeroCaixa);
  w.Close("ide");
}

// xFant, nro and xCpl are left out when empty in the settings, while xNome, xLgr, xBairro, xMun
// and CEP are written even when empty.
void WriteEmitterName(Canonical& w, const Settings& s, const std::string& cnpj) {
  w.Optional("CNPJ", cnpj);
  w.Leaf("xNome", s.xNome);
  if (!s.xFant.empty()) w.Leaf("xFant", s.xFant);
  w.Open("enderEmit");
  w.Leaf("xLgr", s.xLgr);
  if (!s.nro.empty()) w.Leaf("nro", s.nro);
  if (!s.xCpl.empty()) w.Leaf("xCpl", s.xCpl);
  w.Leaf("xBairro", s.xBairro);
  w.Leaf("xMun", s.xMun);
  w.Leaf("CEP", s.cep);
  w.Close("enderEmit");
}

// Writes one obsFisco per configured observation, in settings order; callers choose where they
// land.
void WriteObsFisco(Canonical& w, const Settings& s) {
  for (const ObsFisco& obs : s.obs_fisco) {
    w.Open("obsFisco", {{"xCampo", obs.xCampo}});
    w.Leaf("xTexto", obs.xTexto);
    w.Close("obsFisco");
  }
}

// The base and rate (or quantity and value per unit) and the computed value.
void WriteContributionValues(Canonical& w, const Contribution& c, const char* value_name,
                             const char* rate_name) {
  // The base-and-rate form is used only when both vBC and the rate are present. Otherwise the
  // quantity form is used, each of its fields only when present.
  if (c.vBC && c.rate) {
    w.Optional("vBC", c.vBC);
    w.Optional(rate_name, c.rate);
  } else {
    w.Optional("qBCProd", c.qBCProd);
    w.Optional("vAliqProd", c.vAliqProd);
  }
  if (c.has_value) w.Money(value_name, c.value);
}

// PIS or COFINS: the outer element, its situation group and, unless the group only
// names the situation (NT, SN), the values.
void WriteContribution(Canonical& w, const char* outer, const Contribution& c,
                       const char* value_name, const char* rate_name) {
  w.Open(outer);
  w.Open(c.group);
  w.Optional("CST", c.CST);
  // For a group such as "PISNT" or "COFINSSN", only CST is written inside it.
  if (!c.group.ends_with("NT") && !c.group.ends_with("SN")) {
    WriteContributionValues(w, c, value_name, rate_name);
  }
  w.Close(c.group);
  w.Close(outer);
}

void WriteSubstitution(Canonical& w, const char* name, const std::optional<Contribution>& c,
                       const char* value_name, const char* rate_name) {
  if (!c) return;
  w.Open(name);
  WriteContributionValues(w, *c, value_name, rate_name);
  w.Close(name);
}

void WriteTaxes(Canonical& w, const Item& item) {
  w.Open("imposto");
  w.Optional("vItem12741", item.vItem12741);
  // An item without ICMS has its ISSQN dereferenced, so one of the two must be set. PIS and COFINS
  // below are always dereferenced.
  if (item.icms) {
    const Icms& i = *item.icms;
    w.Open("ICMS");
    w.Open(i.group);
    w.Optional("Orig", i.Orig);
    w.Optional("CST", i.CST);
    w.Optional("CSOSN", i.CSOSN);
    // vICMS is written only together with pICMS.
    if (i.pICMS) {
      w.Optional("pICMS", i.pICMS);
      w.Money("vICMS", i.vICMS);
    }
    w.Close(i.group);
    w.Close("ICMS");
  } else {
    const Issqn& i = *item.issqn;
    w.Open("ISSQN");
    w.Optional("vDeducISSQN", i.vDeducISSQN);
    w.Money("vBC", i.vBC);
    w.Optional("vAliq", i.vAliq);
    w.Money("vISSQN", i.vISSQN);
    w.Optional("cMunFG", i.cMunFG);
    w.Optional("cListServ", i.cListServ);
    w.Optional("cServTribMun", i.cServTribMun);
    w.Optional("cNatOp", i.cNatOp);
    w.Optional("indIncFisc", i.indIncFisc);
    w.Close("ISSQN");
  }
  WriteContribution(w, "PIS", *item.pis, "vPIS", "pPIS");
  WriteSubstitution(w, "PISST", item.pisst, "vPIS", "pPIS");
  WriteContribution(w, "COFINS", *item.cofins, "vCOFINS", "pCOFINS");
  WriteSubstitution(w, "COFINSST", item.cofinsst, "vCOFINS", "pCOFINS");
  w.Close("imposto");
}

void WriteItem(Canonical& w, const Item& item) {
  // nItem is dereferenced, so every item needs it.
  w.Open("det", {{"nItem", *item.nItem}});
  w.Open("prod");
  w.Optional("cProd", item.cProd);
  w.Optional("cEAN", item.cEAN);
  w.Optional("xProd", item.xProd);
  w.Optional("NCM", item.NCM);
  w.Optional("CFOP", item.CFOP);
  w.Optional("uCom", item.uCom);
  w.Optional("qCom", item.qCom);
  w.Optional("vUnCom", item.vUnCom);
  w.Money("vProd", item.vProd);
  w.Optional("indRegra", item.indRegra);
  // vDesc, vOutro and vItem are written even when zero; vRatDesc and vRatAcr only when nonzero.
  w.Money("vDesc", item.desc);
  w.Money("vOutro", item.outro);
  w.Money("vItem", item.vItem);
  if (item.vRatDesc) w.Money("vRatDesc", item.vRatDesc);
  if (item.vRatAcr) w.Money("vRatAcr", item.vRatAcr);
  for (const auto& [campo, texto] : item.obsFiscoDet) {
    w.Open("obsFiscoDet", {{"xCampoDet", campo}});
    w.Leaf("xTextoDet", texto);
    w.Close("obsFiscoDet");
  }
  w.Close("prod");
  WriteTaxes(w, item);
  w.Optional("infAdProd", item.infAdProd);
  w.Close("det");
}

// ICMSTot and vCFe are always written. ISSQNtot appears only for sales with ISSQN, and DescAcrEntr
// only when the input had it.
void WriteTotals(Canonical& w, const Sale& sale) {
  const Sale::Totals& t = sale.totals;
  w.Open("total");
  w.Open("ICMSTot");
  w.Money("vICMS", t.vICMS);
  w.Money("vProd", t.vProd);
  w.Money("vDesc", t.vDesc);
  w.Money("vPIS", t.vPIS);
  w.Money("vCOFINS", t.vCOFINS);
  w.Money("vPISST", t.vPISST);
  w.Money("vCOFINSST", t.vCOFINSST);
  w.Money("vOutro", t.vOutro);
  w.Close("ICMSTot");
  w.Money("vCFe", t.vCFe);
  if (t.has_issqn) {
    w.Open("ISSQNtot");
    w.Money("vBC", t.iss_vBC);
    w.Money("vISS", t.iss_vISS);
    w.Money("vPIS", t.iss_vPIS);
    w.Money("vCOFINS", t.iss_vCOFINS);
    w.Money("vPISST", t.iss_vPISST);
    w.Money("vCOFINSST", t.iss_vCOFINSST);
    w.Close("ISSQNtot");
  }
  if (sale.has_desc_acr) {
    w.Open("DescAcrEntr");
    w.Optional("vDescSubtot", sale.vDescSubtot);
    w.Optional("vAcresSubtot", sale.vAcresSubtot);
    w.Close("DescAcrEntr");
  }
  w.Optional("vCFeLei12741", sale.vCFeLei12741);
  w.Close("total");
}

// Up to layout 0.07 the observations of the tax authority sit inside infAdic; from
// 0.08 on, real devices write them after it, as children of infCFe.
bool ObsFiscoInsideInfAdic(const Settings& s) {
  // The version is read as hundredths: "0.07" gives 7 (inside) and "0.08" gives 8 (after). A
  // version that fails to parse places them after infAdic.
  int64_t version = 0;
  return ParseDecimal(s.layout_version, 2, &version) && version <= 7;
}

}  // namespace

// Text escapes &, < and > and keeps quotes, tabs and newlines. Attributes escape &, <, quotes,
// tabs and newlines but keep >. CR becomes &#xD; in both. Escape("a<b", false) gives "a&lt;b".
std::string Escape(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += attribute ? ">" : "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#x9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#xA;" : "\n";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AccessKey(const std::string& cuf, const std::string& dEmi, const std::string& cnpj,
                      const std::string& serial, const std::string& nCFe, const std::string& cNF) {
  // Joins the UF code, characters 2 to 5 of dEmi, the CNPJ, model 59, serial, coupon number and
  // cNF, then appends the mod-11 digit. WriteIde reads that digit at index 43.
  std::string key = cuf + dEmi.substr(2, 4) + cnpj + "59" + serial + nCFe + cNF;
  return key + std::to_string(AccessKeyDigit(key));
}

std::string QrCodeData(const std::string& key, const std::string& dEmi, const std::string& hEmi,
                       const std::string& vCFe, const std::string& consumer) {
  // The date and time are joined with no separator, and an empty consumer leaves the text ending
  // in "|".
  return key + "|" + dEmi + hEmi + "|" + vCFe + "|" + consumer;
}

std::string WriteSaleInfCFe(const Sale& sale, const Settings& s, const Issue& issue) {
  Canonical w;
  // Id, versao, versaoDadosEnt and versaoSB are already in alphabetical order, as canonical form
  // requires. versaoDadosEnt is dereferenced, so the input must have it.
  w.Open("infCFe", {{"Id", "CFe" + issue.key},
                    {"versao", s.layout_version},
                    {"versaoDadosEnt", *sale.versaoDadosEnt},
                    {"versaoSB", s.versao_sb}});
  WriteIde(w, s, issue, sale.ide_CNPJ, sale.signAC, sale.numeroCaixa, true);
  w.Open("emit");
  WriteEmitterName(w, s, *sale.emit_CNPJ);
  w.Optional("IE", sale.IE);
  w.Optional("IM", sale.IM);
  w.Leaf("cRegTrib", s.cRegTrib);
  w.Optional("cRegTribISSQN", sale.cRegTribISSQN);
  w.Optional("indRatISSQN", sale.indRatISSQN);
  w.Close("emit");
  w.Open("dest");
  w.Optional("CNPJ", sale.dest_CNPJ);
  w.Optional("CPF", sale.dest_CPF);
  w.Optional("xNome", sale.dest_xNome);
  w.Close("dest");
  if (sale.entrega) {
    w.Open("entrega");
    w.Pairs(*sale.entrega);
    w.Close("entrega");
  }
  for (const Item& item : sale.items) WriteItem(w, item);
  WriteTotals(w, sale);
  w.Open("pgto");
  for (const Payment& p : sale.payments) {
    w.Open("MP");
    w.Optional("cMP", p.cMP);
    w.Optional("vMP", p.vMP);
    w.Optional("cAdmC", p.cAdmC);
    w.Close("MP");
  }
  w.Money("vTroco", sale.totals.vTroco);
  w.Close("pgto");
  // infAdic is written when the input had it, or when observations must go inside it and there are
  // some.
  bool inside = ObsFiscoInsideInfAdic(s);
  if (sale.has_infAdic || (inside && !s.obs_fisco.empty())) {
    w.Open("infAdic");
    w.Optional("infCpl", sale.infCpl);
    if (inside) WriteObsFisco(w, s);
    w.Close("infAdic");
  }
  if (!inside) WriteObsFisco(w, s);
  w.Close("infCFe");
  return w.Take();
}

std::string WriteCancellationInfCFe(const Cancellation& input, const CancelledCoupon& original,
                                    const Settings& s, const Issue& issue) {
  Canonical w;
  // Id, chCanc and versao are in alphabetical order. chCanc carries the key of the coupon being
  // cancelled.
  w.Open(
      "infCFe",
      {{"Id", "CFe" + issue.key}, {"chCanc", "CFe" + original.key}, {"versao", s.layout_version}});
  // The cancelled coupon's own date and time come before ide.
  w.Leaf("dEmi", original.dEmi);
  w.Leaf("hEmi", original.hEmi);
  WriteIde(w, s, issue, input.ide_CNPJ, input.signAC, input.numeroCaixa, false);
  w.Open("emit");
  WriteEmitterName(w, s, original.CNPJ_emit);
  w.Leaf("IE", original.IE);
  if (!original.IM.empty()) w.Leaf("IM", original.IM);
  w.Close("emit");
  w.Open("dest");
  // dest holds at most the one identification element recorded from the cancelled coupon.
  if (!original.dest_tag.empty()) w.Leaf(original.dest_tag, original.dest_value);
  w.Close("dest");
  w.Open("total");
  w.Leaf("vCFe", original.vCFe);
  w.Close("total");
  // A cancellation always puts the observations inside infAdic, whatever the layout version.
  if (!s.obs_fisco.empty()) {
    w.Open("infAdic");
    WriteObsFisco(w, s);
    w.Close("infAdic");
  }
  w.Close("infCFe");
  return w.Take();
}

std::string SignDocument(std::string_view root, std::string_view infCFe, const std::string& key,
                         const Signer& signer) {
  const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
  // The digest is taken over infCFe exactly as passed. Empty elements have explicit end tags,
  // matching canonical form.
  std::string signed_info =
      "<SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
      "\"></CanonicalizationMethod><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"></SignatureMethod>"
      "<Reference URI=\"#CFe" +
      key +
      "\"><Transforms><Transform "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
      "<Transform Algorithm=\"" +
      c14n +
      "\"></Transform></Transforms><DigestMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"></DigestMethod><DigestValue>" +
      Sha256Base64(infCFe) + "</DigestValue></Reference></SignedInfo>";
  // Canonical SignedInfo carries the namespace it inherits from Signature.
  const std::string ns = " xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  std::string canonical_signed_info = signed_info;
  // The text is inserted right after "<SignedInfo". The signed copy declares the namespace itself,
  // while the embedded copy inherits it from Signature, so both have the same canonical form.
  canonical_signed_info.insert(std::string("<SignedInfo").size(), ns);
  std::string out;
  // The extra 3000 bytes only size the buffer for the signature and certificate; the output does
  // not depend on it.
  out.reserve(infCFe.size() + signed_info.size() + 3000);
  out += "<" + std::string(root) + ">";
  out += infCFe;
  out += "<Signature" + ns + ">";
  out += signed_info;
  // The signature is computed over the canonical SignedInfo, not over the copy written into the
  // document.
  out += "<SignatureValue>" + signer.Sign(canonical_signed_info) + "</SignatureValue>";
  out += "<KeyInfo><X509Data><X509Certificate>" + signer.CertificateBase64() +
         "</X509Certificate></X509Data></KeyInfo></Signature>";
  out += "</" + std::string(root) + ">";
  return out;
}

}  // namespace satemu
