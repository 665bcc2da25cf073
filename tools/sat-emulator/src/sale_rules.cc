/*
 * Decides whether a sale's input can be accepted, returning the first rejection code found, or 0
 * with an optional alert. CheckSale runs a fixed sequence: header, item count, each item in order,
 * subtotal fields, and then payments. The sequence decides which code is reported when several
 * fields are wrong. The header checks compare issuer identity and layout version against Settings;
 * item checks cover product fields and the tax groups. Code 1999 serves as the general rejection
 * where no specific code applies, and any rejection clears an alert set by the header. Only the
 * input text is examined; values that need arithmetic are checked in ComputeSale.
 */
#include "sale_rules.h"

#include <initializer_list>
#include <string>

#include "amount.h"
#include "check_digits.h"
#include "ini.h"

namespace satemu {
namespace {

// A field counts as blank when it is absent or holds only whitespace.
bool Blank(const Field& f) { return !f || Trim(*f).empty(); }

// Exact string comparison; an absent field never matches.
bool OneOf(const Field& f, std::initializer_list<const char*> values) {
  if (!f) return false;
  for (const char* v : values) {
    if (*f == v) return true;
  }
  return false;
}

// Money means up to 13 integer digits and exactly two decimals, with no sign, so a negative value
// fails.
bool Money(const Field& f) { return f && IsPlainNumber(*f, 13, 2, 2); }
bool Negative(const Field& f) { return f && !f->empty() && f->front() == '-'; }

// Rates of PIS/COFINS are fractions ("0.0165"), quantities four decimals.
bool Fraction(const Field& f) { return f && IsPlainNumber(*f, 1, 1, 4); }
// A quantity has up to 12 integer digits and exactly four decimals.
bool Quantity(const Field& f) { return f && IsPlainNumber(*f, 12, 4, 4); }
// A unit rate has up to 11 integer digits and exactly four decimals.
bool UnitRate(const Field& f) { return f && IsPlainNumber(*f, 11, 4, 4); }

// Rejection codes per tax, so the PIS and COFINS checks share one code path.
struct ContributionCodes {
  const char* prefix;  // "PIS" or "COFINS"
  int aliq_cst, vbc, rate, qtde_cst, qty, unit_rate, nt_cst, sn_cst, outr_cst;
};

const ContributionCodes kPis = {"PIS", 1478, 1479, 1480, 1482, 1483, 1484, 1486, 1487, 1488};
const ContributionCodes kCofins = {"COFINS", 1490, 1491, 1492, 1494, 1999, 1496, 1498, 1499, 1500};

// Either base and rate, or quantity and unit rate.
int CheckBase(const Contribution& c, const ContributionCodes& codes) {
  if (c.vBC || c.rate) {
    if (!Money(c.vBC)) return codes.vbc;
    if (!Fraction(c.rate)) return codes.rate;
    return 0;
  }
  if (!Quantity(c.qBCProd)) return codes.qty;
  if (!UnitRate(c.vAliqProd)) return codes.unit_rate;
  return 0;
}

int CheckContribution(const std::optional<Contribution>& tax, const ContributionCodes& codes) {
  // A sale item must carry both PIS and COFINS; an absent group is a general rejection.
  if (!tax) return 1999;
  const Contribution& c = *tax;
  std::string p = codes.prefix;
  // The group name is the prefix plus the variant, for example "PISAliq" or "COFINSQtde"; any
  // other name gives 1999.
  if (c.group == p + "Aliq") {
    if (!OneOf(c.CST, {"01", "02", "05"})) return codes.aliq_cst;
    if (!Money(c.vBC)) return codes.vbc;
    if (!Fraction(c.rate)) return codes.rate;
  } else if (c.group == p + "Qtde") {
    if (!OneOf(c.CST, {"03"})) return codes.qtde_cst;
    if (!Quantity(c.qBCProd)) return codes.qty;
    if (!UnitRate(c.vAliqProd)) return codes.unit_rate;
  } else if (c.group == p + "NT") {
    if (!OneOf(c.CST, {"04", "06", "07", "08", "09"})) return codes.nt_cst;
  } else if (c.group == p + "SN") {
    if (!OneOf(c.CST, {"49"})) return codes.sn_cst;
  } else if (c.group == p + "Outr") {
    if (!OneOf(c.CST, {"99"})) return codes.outr_cst;
    // Outr accepts either calculation form, so it defers to CheckBase after its CST.
    return CheckBase(c, codes);
  } else {
    return 1999;
  }
  return 0;
}

int CheckIcms(const Icms& icms) {
  // Orig is checked before the group, so a bad origin is reported first whatever the variant.
  if (!OneOf(icms.Orig, {"0", "1", "2", "3", "4", "5", "6", "7", "8"})) return 1471;
  if (icms.group == "ICMS00") {
    if (!OneOf(icms.CST, {"00", "20", "90"})) return 1472;
    if (!Money(icms.pICMS)) return 1473;
  } else if (icms.group == "ICMS40") {
    if (!OneOf(icms.CST, {"40", "41", "60"})) return 1475;
  } else if (icms.group == "ICMSSN102") {
    if (!OneOf(icms.CSOSN, {"102", "300", "400", "500"})) return 1476;
  } else if (icms.group == "ICMSSN900") {
    if (!OneOf(icms.CSOSN, {"900"})) return 1477;
    if (!Money(icms.pICMS)) return 1473;
  } else {
    return 1999;
  }
  return 0;
}

int CheckIssqn(const Issqn& iss, const Sale& sale) {
  // An ISSQN item requires the issuer's IM.
  if (Blank(sale.IM)) return 1501;
  if (!Money(iss.vDeducISSQN)) return 1503;
  int64_t rate = 0;
  // vAliq is up to three integer digits with exactly two decimals, and its scaled value must be
  // 200 to 500. For example, "5.00" gives 500 and passes, while "5.01" gives 501 and is rejected.
  if (!iss.vAliq || !IsPlainNumber(*iss.vAliq, 3, 2, 2) || !ParseDecimal(*iss.vAliq, 2, &rate) ||
      rate < 200 || rate > 500) {
    return 1505;
  }
  // cMunFG is optional, but it must be valid when present.
  if (iss.cMunFG && !IsValidMunicipio(*iss.cMunFG)) return 1287;
  // cServTribMun is optional, but it may not be present and blank.
  if (iss.cServTribMun && Blank(iss.cServTribMun)) return 1509;
  if (!OneOf(iss.cNatOp, {"01", "02", "03", "04", "05", "06", "07", "08"})) return 1510;
  if (!OneOf(iss.indIncFisc, {"1", "2"})) return 1511;
  return 0;
}

int CheckItem(const Item& item, const Sale& sale) {
  if (Blank(item.cProd)) return 1459;
  // Safe to dereference because Blank has already rejected an absent cProd.
  if (item.cProd->size() > 60) return 1999;
  if (item.cEAN && !IsValidGtin(*item.cEAN)) return 1460;
  if (Blank(item.xProd)) return 1461;
  // value_or lets an absent CFOP fail on length. CFOP must be four digits starting with 5.
  if (item.CFOP.value_or("").size() != 4 || !AllDigits(*item.CFOP) || (*item.CFOP)[0] != '5') {
    return 1462;
  }
  if (Blank(item.uCom)) return 1463;
  // Up to 11 integer digits with exactly four decimals, and not the literal "0.0000".
  if (!item.qCom || !IsPlainNumber(*item.qCom, 11, 4, 4) || *item.qCom == "0.0000") return 1464;
  // Unit price takes two or three decimals; ComputeSale reads it at scale 3.
  if (!item.vUnCom || !IsPlainNumber(*item.vUnCom, 12, 2, 3)) return 1465;
  if (!OneOf(item.indRegra, {"A", "T"})) return 1467;
  if (item.vDesc && !Money(item.vDesc)) return 1468;
  if (item.vOutro && !Money(item.vOutro)) return 1469;
  if (item.obsFiscoDet.size() > 10) return 1999;
  if (item.vItem12741 && !Money(item.vItem12741)) {
    // A negative value gets its own code, and any other malformed value gets 1999.
    return Negative(item.vItem12741) ? 1534 : 1999;
  }
  // Exactly one of ICMS and ISSQN must be present: both or neither is rejected.
  if (item.icms.has_value() == item.issqn.has_value()) return 1999;
  if (int code = item.icms ? CheckIcms(*item.icms) : CheckIssqn(*item.issqn, sale)) return code;
  if (int code = CheckContribution(item.pis, kPis)) return code;
  // The ST groups are optional and are checked only for their calculation fields, with no CST
  // check.
  if (item.pisst) {
    if (int code = CheckBase(*item.pisst, kPis)) return code;
  }
  if (int code = CheckContribution(item.cofins, kCofins)) return code;
  if (item.cofinsst) {
    if (int code = CheckBase(*item.cofinsst, kCofins)) return code;
  }
  return 0;
}

int CheckSubtotal(const Field& value, int negative_code) {
  // An absent subtotal field passes; a negative one gets the caller's code; any other malformed
  // value gets 1999.
  if (!value) return 0;
  if (Negative(value)) return negative_code;
  return Money(value) ? 0 : 1999;
}

int CheckHeader(const Sale& sale, const Settings& settings, Verdict* verdict) {
  bool accepted = false;
  // versaoDadosEnt must equal one accepted version exactly; an absent value matches none.
  for (const auto& v : settings.accepted_versions) accepted |= sale.versaoDadosEnt == v;
  if (!accepted) return 1004;
  int64_t sent = 0, current = 0;
  // The dereference is safe because the version matched an accepted one. An older version passes
  // with alert 1005; for example, "0.07" (7) against layout "0.08" (8).
  if (ParseDecimal(*sale.versaoDadosEnt, 2, &sent) &&
      ParseDecimal(settings.layout_version, 2, &current) && sent < current) {
    verdict->alert = 1005;
  }

  if (!sale.ide_CNPJ || !IsValidCnpj(*sale.ide_CNPJ)) return 1224;
  if (Blank(sale.signAC) || sale.signAC->size() > 344) return 1455;
  if (!sale.numeroCaixa || sale.numeroCaixa->size() != 3 || !AllDigits(*sale.numeroCaixa)) {
    return 1999;
  }
  if (!sale.emit_CNPJ || !IsValidCnpj(*sale.emit_CNPJ)) return 1207;
  // The issuer CNPJ must equal the configured one exactly as text.
  if (*sale.emit_CNPJ != settings.cnpj) return 1203;
  if (Blank(sale.IE)) return 1229;
  // IE must be all digits, and when cuf is "35" it must also pass IsValidIeSaoPaulo.
  if (!AllDigits(*sale.IE) || (settings.cuf == "35" && !IsValidIeSaoPaulo(*sale.IE))) {
    return 1209;
  }
  if (*sale.IE != settings.ie) return 1230;
  // IM is optional, but when present it must be 1 to 15 characters.
  if (sale.IM && (sale.IM->empty() || sale.IM->size() > 15)) return 1999;
  if (sale.cRegTribISSQN && !OneOf(sale.cRegTribISSQN, {"1", "2", "3", "4", "5", "6"})) {
    return 1457;
  }
  // indRatISSQN is required here, which lets ComputeSale dereference it.
  if (!OneOf(sale.indRatISSQN, {"S", "N"})) return 1507;

  // A recipient may be identified by CNPJ or by CPF, but not both.
  if (sale.dest_CNPJ && sale.dest_CPF) return 1999;
  if (sale.dest_CNPJ && !IsValidCnpj(*sale.dest_CNPJ)) return 1235;
  if (sale.dest_CPF && !IsValidCpf(*sale.dest_CPF)) return 1237;
  if (sale.dest_xNome) {
    if (sale.dest_xNome->size() > 60) return 1999;
    // A blank recipient name only raises an alert, and does so only when no 1005 alert is already
    // set.
    if (Blank(sale.dest_xNome) && !verdict->alert) verdict->alert = 1234;
  }
  return 0;
}

int CheckPayments(const Sale& sale) {
  // A sale needs between 1 and 10 payments.
  if (sale.payments.empty() || sale.payments.size() > 10) return 1999;
  for (const Payment& p : sale.payments) {
    if (!OneOf(p.cMP, {"01", "02", "03", "04", "05", "10", "11", "12", "13", "15", "16", "17", "18",
                       "19", "90", "99"})) {
      return 1527;
    }
    // A zero payment is allowed only with cMP "90". The dereferences are safe because OneOf and
    // Money required both fields.
    if (!Money(p.vMP) || (*p.vMP == "0.00" && *p.cMP != "90")) return 1528;
    // cAdmC is optional, but when present it must be exactly three digits.
    if (p.cAdmC && (p.cAdmC->size() != 3 || !AllDigits(*p.cAdmC))) return 1535;
  }
  return 0;
}

}  // namespace

bool IsPlainNumber(std::string_view text, int int_digits, int min_decimals, int max_decimals) {
  size_t point = text.find('.');
  // A point is required and may not come first, so ".5" fails. The integer part may be at most
  // int_digits long.
  if (point == std::string_view::npos || point == 0 || static_cast<int>(point) > int_digits) {
    return false;
  }
  int decimals = static_cast<int>(text.size() - point - 1);
  if (decimals < min_decimals || decimals > max_decimals) return false;
  // For example, "12.10" with (13, 2, 2) has the point at index 2 and two decimals, so it passes.
  // A text with no decimals passes only when min_decimals is 0.
  return AllDigits(text.substr(0, point)) && (decimals == 0 || AllDigits(text.substr(point + 1)));
}

Verdict CheckSale(const Sale& sale, const Settings& settings) {
  Verdict verdict;
  if (int code = CheckHeader(sale, settings, &verdict)) {
    verdict.code = code;
    return verdict;
  }
  // A sale must have 1 to 500 items.
  if (sale.items.empty() || sale.items.size() > 500) {
    verdict.code = 1999;
    return verdict;
  }
  for (size_t i = 0; i < sale.items.size(); ++i) {
    const Item& item = sale.items[i];
    // Item numbers must be "1", "2", ... in order, so "01" or a gap is rejected. 1019 carries no
    // item number.
    if (item.nItem != std::to_string(i + 1)) {
      verdict.code = 1019;
      return verdict;
    }
    if (int code = CheckItem(item, sale)) {
      verdict.code = code;
      verdict.item = static_cast<int>(i + 1);
      return verdict;
    }
  }
  // Both subtotal fields present is rejected, and the checks below then do not run.
  if (sale.vDescSubtot && sale.vAcresSubtot) verdict.code = 1999;
  if (!verdict.code) verdict.code = CheckSubtotal(sale.vDescSubtot, 1073);
  if (!verdict.code) verdict.code = CheckSubtotal(sale.vAcresSubtot, 1074);
  if (!verdict.code) verdict.code = CheckSubtotal(sale.vCFeLei12741, 1533);
  if (!verdict.code) verdict.code = CheckPayments(sale);
  // An alert is reported only with an accepted sale.
  if (verdict.code) verdict.alert = 0;
  return verdict;
}

}  // namespace satemu
