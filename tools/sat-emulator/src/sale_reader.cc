/*
 * Copies the fields of a parsed libxml2 tree for a sale or a cancellation into the Sale and
 * Cancellation structs. Each text is stored as an optional Field, so an absent element stays
 * distinct from an empty one. ReadSale walks infCFe through ide, emit, dest, entrega, every det
 * (through ReadItem), total, pgto and infAdic. ReadItem reads the product and each tax group, and
 * ReadContribution handles the PIS and COFINS variants. No value is validated here: the results go
 * to the rules in sale_rules.cc, which decide what is wrong.
 */
#include "sale_reader.h"

#include <cstring>

namespace satemu {
namespace {

// libxml2 stores names as unsigned xmlChar, so they are reinterpreted as char.
const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The element children of `parent` in document order.
template <typename Visit>
void ForEachElement(const xmlNode* parent, Visit visit) {
  // Text, comment and other non-element nodes are skipped, and a null parent visits nothing.
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) visit(c);
  }
}

// Returns the first element child, skipping whitespace text nodes; returns null for a null parent
// or when there is no element child.
xmlNode* FirstElement(const xmlNode* parent) {
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return c;
  }
  return nullptr;
}

std::optional<Contribution> ReadContribution(const xmlNode* tax, const char* rate_name, bool st) {
  // An ST group holds its fields directly; the others hold one group element.
  const xmlNode* group = st ? tax : FirstElement(tax);
  // FirstElement tolerates a null tax, so the group is found before this test. Both an absent tax
  // element and one with no inner element give nullopt.
  if (!tax || !group) return std::nullopt;
  Contribution c;
  c.group = Name(group);
  c.CST = ChildText(group, "CST");
  c.vBC = ChildText(group, "vBC");
  // The ST groups use the same rate element names, pPIS and pCOFINS, as the regular groups.
  c.rate = ChildText(group, rate_name);
  c.qBCProd = ChildText(group, "qBCProd");
  c.vAliqProd = ChildText(group, "vAliqProd");
  return c;
}

Item ReadItem(const xmlNode* det) {
  Item item;
  // nItem stays as text; CheckSale compares it with the item's position.
  item.nItem = Attribute(det, "nItem");
  const xmlNode* prod = Child(det, "prod");
  item.cProd = ChildText(prod, "cProd");
  item.cEAN = ChildText(prod, "cEAN");
  item.xProd = ChildText(prod, "xProd");
  item.NCM = ChildText(prod, "NCM");
  item.CFOP = ChildText(prod, "CFOP");
  item.uCom = ChildText(prod, "uCom");
  item.qCom = ChildText(prod, "qCom");
  item.vUnCom = ChildText(prod, "vUnCom");
  item.indRegra = ChildText(prod, "indRegra");
  item.vDesc = ChildText(prod, "vDesc");
  item.vOutro = ChildText(prod, "vOutro");
  // obsFiscoDet entries keep document order, and a missing attribute or text becomes an empty
  // string.
  ForEachElement(prod, [&](xmlNode* e) {
    if (IsElement(e, "obsFiscoDet")) {
      item.obsFiscoDet.emplace_back(Attribute(e, "xCampoDet").value_or(""),
                                    ChildText(e, "xTextoDet").value_or(""));
    }
  });
  const xmlNode* imposto = Child(det, "imposto");
  item.vItem12741 = ChildText(imposto, "vItem12741");
  // The ICMS variant is the first element inside ICMS, and its name (for example "ICMS00") selects
  // the rules in CheckIcms.
  if (const xmlNode* icms = FirstElement(Child(imposto, "ICMS"))) {
    Icms i;
    i.group = Name(icms);
    i.Orig = ChildText(icms, "Orig");
    i.CST = ChildText(icms, "CST");
    i.CSOSN = ChildText(icms, "CSOSN");
    i.pICMS = ChildText(icms, "pICMS");
    item.icms = i;
  }
  // ISSQN holds its fields directly, with no inner variant element.
  if (const xmlNode* iss = Child(imposto, "ISSQN")) {
    Issqn i;
    i.vDeducISSQN = ChildText(iss, "vDeducISSQN");
    i.vAliq = ChildText(iss, "vAliq");
    i.cMunFG = ChildText(iss, "cMunFG");
    i.cListServ = ChildText(iss, "cListServ");
    i.cServTribMun = ChildText(iss, "cServTribMun");
    i.cNatOp = ChildText(iss, "cNatOp");
    i.indIncFisc = ChildText(iss, "indIncFisc");
    item.issqn = i;
  }
  item.pis = ReadContribution(Child(imposto, "PIS"), "pPIS", false);
  item.pisst = ReadContribution(Child(imposto, "PISST"), "pPIS", true);
  item.cofins = ReadContribution(Child(imposto, "COFINS"), "pCOFINS", false);
  item.cofinsst = ReadContribution(Child(imposto, "COFINSST"), "pCOFINS", true);
  item.infAdProd = ChildText(det, "infAdProd");
  return item;
}

// The application's part of ide, the same in a sale and a cancellation.
void ReadIde(const xmlNode* ide, Field* cnpj, Field* sign_ac, Field* numero_caixa) {
  *cnpj = ChildText(ide, "CNPJ");
  *sign_ac = ChildText(ide, "signAC");
  *numero_caixa = ChildText(ide, "numeroCaixa");
}

}  // namespace

bool ReadSale(const XmlDocument& document, Sale* sale) {
  const xmlNode* root = document.root();
  const xmlNode* inf = Child(root, "infCFe");
  // The root must be CFe with an infCFe child, or nothing else is read.
  if (!IsElement(root, "CFe") || !inf) return false;
  sale->versaoDadosEnt = Attribute(inf, "versaoDadosEnt");
  const xmlNode* ide = Child(inf, "ide");
  ReadIde(ide, &sale->ide_CNPJ, &sale->signAC, &sale->numeroCaixa);
  const xmlNode* emit = Child(inf, "emit");
  sale->emit_CNPJ = ChildText(emit, "CNPJ");
  sale->IE = ChildText(emit, "IE");
  sale->IM = ChildText(emit, "IM");
  sale->cRegTribISSQN = ChildText(emit, "cRegTribISSQN");
  sale->indRatISSQN = ChildText(emit, "indRatISSQN");
  const xmlNode* dest = Child(inf, "dest");
  sale->dest_CNPJ = ChildText(dest, "CNPJ");
  sale->dest_CPF = ChildText(dest, "CPF");
  sale->dest_xNome = ChildText(dest, "xNome");
  // Delivery fields are kept as name and text pairs in document order, without interpretation.
  if (const xmlNode* entrega = Child(inf, "entrega")) {
    NamedTexts fields;
    ForEachElement(entrega, [&](xmlNode* e) { fields.emplace_back(Name(e), Text(e)); });
    sale->entrega = fields;
  }
  // det elements are counted first so the items vector is allocated once.
  size_t items = 0;
  ForEachElement(inf, [&](xmlNode* e) { items += IsElement(e, "det"); });
  sale->items.reserve(items);
  // Items keep document order, which the nItem sequence check depends on.
  ForEachElement(inf, [&](xmlNode* e) {
    if (IsElement(e, "det")) sale->items.push_back(ReadItem(e));
  });
  const xmlNode* total = Child(inf, "total");
  if (const xmlNode* desc_acr = Child(total, "DescAcrEntr")) {
    // The flag is set whenever DescAcrEntr exists, even if both values inside are absent.
    sale->has_desc_acr = true;
    sale->vDescSubtot = ChildText(desc_acr, "vDescSubtot");
    sale->vAcresSubtot = ChildText(desc_acr, "vAcresSubtot");
  }
  sale->vCFeLei12741 = ChildText(total, "vCFeLei12741");
  // Only MP children of pgto become payments, and other elements are ignored.
  ForEachElement(Child(inf, "pgto"), [&](xmlNode* e) {
    if (!IsElement(e, "MP")) return;
    Payment p;
    p.cMP = ChildText(e, "cMP");
    p.vMP = ChildText(e, "vMP");
    p.cAdmC = ChildText(e, "cAdmC");
    sale->payments.push_back(p);
  });
  if (const xmlNode* inf_adic = Child(inf, "infAdic")) {
    sale->has_infAdic = true;
    sale->infCpl = ChildText(inf_adic, "infCpl");
  }
  // Fields are filled even when this returns false; false only signals that ide, emit, dest or
  // total is absent.
  return ide && emit && dest && total;
}

bool ReadCancellation(const XmlDocument& document, Cancellation* cancellation) {
  const xmlNode* root = document.root();
  const xmlNode* inf = Child(root, "infCFe");
  if (!IsElement(root, "CFeCanc") || !inf) return false;
  // The key of the sale to cancel is an attribute of infCFe.
  cancellation->chCanc = Attribute(inf, "chCanc");
  const xmlNode* ide = Child(inf, "ide");
  ReadIde(ide, &cancellation->ide_CNPJ, &cancellation->signAC, &cancellation->numeroCaixa);
  return ide != nullptr;
}

}  // namespace satemu
