/*
 * Computes the money values of a sale that has already passed the input rules, writing them back
 * into the Sale in place. All amounts are scaled integers, with cents for money, and every product
 * or ratio goes through MulDiv with an explicit rounding rule. ComputeSale works in a fixed order:
 * each item's gross and net value, then the apportionment weights, then the shares of the subtotal
 * discount or addition, then each item's taxes and the sale totals, and finally payments and
 * change. It stops at the first rejection and returns it in the Verdict, so fields written before
 * that point stay filled.
 */
#include "sale_calc.h"

#include "amount.h"

namespace satemu {
namespace {

// Reads a decimal field as an integer scaled by 10^scale, so "12.10" at scale 2 gives 1210. An
// absent field gives 0, and the success result of ParseDecimal is not checked.
int64_t Value(const Field& f, int scale) {
  int64_t v = 0;
  if (f) ParseDecimal(*f, scale, &v);
  return v;
}

// cents * rate / 10^rate_scale, rounded half to even.
int64_t Apply(int64_t base, int64_t rate, int rate_scale) {
  // Example from the ICMS use: base 1000 with pICMS "18.00" (1800) at rate_scale 4 gives
  // 1000*1800/10000 = 180.
  int64_t result = 0;
  MulDiv(base, rate, Pow10(rate_scale), Rounding::kHalfEven, &result);
  return result;
}

// vPIS / vCOFINS: base times a fraction, or quantity times a value per unit.
void ComputeContribution(Contribution* c) {
  if (!c) return;
  // Fraction form: vBC in cents times a four-decimal rate, divided by 10^4. For example, "100.00"
  // (10000) at "0.0165" (165) gives 165, that is 1.65. If neither pair is present (the NT and SN
  // groups), value and has_value keep whatever they held.
  if (c->vBC && c->rate) {
    c->value = Apply(Value(c->vBC, 2), Value(c->rate, 4), 4);
    c->has_value = true;
  } else if (c->qBCProd && c->vAliqProd) {
    // Quantity form: the scales are 4 and 4, so the product has scale 8 and dividing by 10^6
    // brings it to cents. For example, "2.0000" (20000) times "0.5000" (5000) gives 10^8/10^6 =
    // 100, that is 1.00.
    c->value = Apply(Value(c->qBCProd, 4), Value(c->vAliqProd, 4), 6);
    c->has_value = true;
  }
}

// An absent contribution group adds nothing to the totals.
int64_t ContributionValue(const std::optional<Contribution>& c) { return c ? c->value : 0; }

}  // namespace

std::vector<int64_t> Apportion(int64_t amount, const std::vector<int64_t>& weights) {
  std::vector<int64_t> shares(weights.size(), 0);
  int64_t total = 0;
  // If the sum of the weights overflows int64, every share is returned as zero.
  for (int64_t w : weights)
    if (__builtin_add_overflow(total, w, &total)) return shares;
  // A non-positive weight total or a zero amount leaves all shares at zero.
  if (total <= 0 || amount == 0) return shares;
  int64_t sum = 0;
  size_t largest = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Each share is rounded on its own, and the MulDiv result flag is not checked.
    MulDiv(amount, weights[i], total, Rounding::kHalfEven, &shares[i]);
    sum += shares[i];
    // The strict comparison keeps the first index when several shares are equal.
    if (shares[i] > shares[largest]) largest = i;
  }
  // The rounding remainder goes to the largest share. For example, amount 100 with weights 1,1,1
  // gives 33 each, a sum of 99, so index 0 becomes 34.
  shares[largest] += amount - sum;
  return shares;
}

// Relies on CheckSale having passed: indRegra and indRatISSQN are dereferenced without a presence
// test.
Verdict ComputeSale(Sale* sale, int64_t max_total_cents) {
  Verdict verdict;
  // `item` is the 1-based item number, 0 when the rejection is about the whole sale.
  auto fail = [&](int code, size_t item) {
    // The lambda writes the code and item into the shared verdict and returns a copy, so a single
    // return statement can reject the sale.
    verdict.code = code;
    verdict.item = static_cast<int>(item);
    return verdict;
  };

  // Gross and net value of each item.
  std::vector<int64_t> weights;
  for (size_t i = 0; i < sale->items.size(); ++i) {
    Item& item = sale->items[i];
    int64_t quantity = Value(item.qCom, 4);
    int64_t unit = Value(item.vUnCom, 3);
    // "T" truncates and anything else rounds half to even; CheckSale admits only "A" or "T".
    Rounding rule = *item.indRegra == "T" ? Rounding::kTruncate : Rounding::kHalfEven;
    // Quantity (scale 4) times unit price (scale 3) has scale 7, and dividing by 10^5 gives cents.
    // For example, "1.5000" times "2.345" is 35175000/100000 = 351.75, which becomes 352 half-even
    // or 351 truncated. An overflow, or a value above 15 digits of cents, rejects the item with
    // 1465.
    if (!MulDiv(quantity, unit, Pow10(5), rule, &item.vProd) || item.vProd > 999999999999999) {
      return fail(1465, i + 1);
    }
    item.desc = Value(item.vDesc, 2);
    item.outro = Value(item.vOutro, 2);
    int64_t net = item.vProd - item.desc + item.outro;
    // A discount larger than gross value plus other charges rejects the item with 1468.
    if (net < 0) return fail(1468, i + 1);
    // An ISSQN item shares in the subtotal apportionment only when indRatISSQN is "S". Otherwise
    // its weight is 0, so it gets no share.
    bool shares = !item.issqn || *sale->indRatISSQN == "S";
    weights.push_back(shares ? net : 0);
  }

  // Subtotal discount or addition, shared in proportion to the net item values.
  int64_t discount = Value(sale->vDescSubtot, 2);
  int64_t addition = Value(sale->vAcresSubtot, 2);
  int64_t eligible = 0;
  for (int64_t w : weights) eligible += w;
  // A discount larger than the sum of the eligible net values rejects the whole sale.
  if (discount > eligible) return fail(1220, 0);
  // An addition with no eligible item to carry it rejects the whole sale.
  if (addition > 0 && eligible == 0) return fail(1228, 0);
  // Both amounts are apportioned, and an absent one gives all-zero shares.
  std::vector<int64_t> discount_shares = Apportion(discount, weights);
  std::vector<int64_t> addition_shares = Apportion(addition, weights);

  Sale::Totals& t = sale->totals;
  // Totals are reset first, so running the computation again does not accumulate.
  t = Sale::Totals{};
  for (size_t i = 0; i < sale->items.size(); ++i) {
    Item& item = sale->items[i];
    item.vRatDesc = discount_shares[i];
    item.vRatAcr = addition_shares[i];
    // The remainder adjustment in Apportion can push one share past its item's weight; that is
    // rejected here with the item number.
    if (item.vRatDesc > weights[i]) return fail(1220, i + 1);
    item.vItem = item.vProd - item.desc + item.outro - item.vRatDesc + item.vRatAcr;
    if (item.vItem < 0) return fail(1998, i + 1);

    if (item.icms) {
      // pICMS is a percent with two decimals, so rate_scale 4 divides by 100 twice. Groups without
      // pICMS keep their vICMS, which is still added to the total.
      if (item.icms->pICMS) item.icms->vICMS = Apply(item.vItem, Value(item.icms->pICMS, 2), 4);
      t.vICMS += item.icms->vICMS;
    }
    // Absent groups pass null, and ComputeContribution then does nothing.
    ComputeContribution(item.pis ? &*item.pis : nullptr);
    ComputeContribution(item.pisst ? &*item.pisst : nullptr);
    ComputeContribution(item.cofins ? &*item.cofins : nullptr);
    ComputeContribution(item.cofinsst ? &*item.cofinsst : nullptr);
    if (item.issqn) {
      Issqn& iss = *item.issqn;
      // The ISSQN base is the item value minus the deduction. vAliq is a percent at scale 2, so
      // "5.00" on 10000 gives 500.
      iss.vBC = item.vItem - Value(iss.vDeducISSQN, 2);
      if (iss.vBC < 0) return fail(1998, i + 1);
      iss.vISSQN = Apply(iss.vBC, Value(iss.vAliq, 2), 4);
      t.has_issqn = true;
      t.iss_vBC += iss.vBC;
      t.iss_vISS += iss.vISSQN;
      // The contributions of ISSQN items are added both to the iss_ totals here and to the general
      // totals below.
      t.iss_vPIS += ContributionValue(item.pis);
      t.iss_vCOFINS += ContributionValue(item.cofins);
      t.iss_vPISST += ContributionValue(item.pisst);
      t.iss_vCOFINSST += ContributionValue(item.cofinsst);
    }
    t.vProd += item.vProd;
    t.vDesc += item.desc;
    t.vOutro += item.outro;
    t.vPIS += ContributionValue(item.pis);
    t.vCOFINS += ContributionValue(item.cofins);
    t.vPISST += ContributionValue(item.pisst);
    t.vCOFINSST += ContributionValue(item.cofinsst);
    t.vCFe += item.vItem;
  }

  // Payment amounts are kept in cents on each payment for later use.
  for (Payment& p : sale->payments) {
    p.amount = Value(p.vMP, 2);
    t.paid += p.amount;
  }
  // A short payment is checked before the maximum, so it wins when both apply. After both checks
  // the change is never negative.
  if (t.vCFe > t.paid) return fail(1408, 0);
  if (t.vCFe > max_total_cents) return fail(1409, 0);
  t.vTroco = t.paid - t.vCFe;
  return verdict;
}

}  // namespace satemu
