// The values the device computes for a sale: item values, apportionment of the
// subtotal discount or addition, taxes, totals and change.
#pragma once

#include <cstdint>
#include <vector>

#include "sale.h"
#include "sale_rules.h"

namespace satemu {

// Splits `amount` in proportion to `weights` (cents), each share rounded half to
// even; the difference left by rounding goes to the largest share (the first one
// when several are equal). All weights zero: all shares zero.
std::vector<int64_t> Apportion(int64_t amount, const std::vector<int64_t>& weights);

// Fills the computed fields of a sale that passed CheckSale; the verdict carries
// 1220/1228 (apportionment), 1998 (negative values), 1408 (payments short) or
// 1409 (above the maximum) when the values do not allow an issue.
Verdict ComputeSale(Sale* sale, int64_t max_total_cents);

}  // namespace satemu
