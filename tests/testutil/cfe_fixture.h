// Coupons built in memory for tests: a plain signed sale that each test varies.
#pragma once

#include <memory>

#include "cfe/cfe.h"

namespace tarvik::testutil {

// A production coupon of state 35 from a normal-regime emitter: two items, one cash
// payment, no recipient, no observations, key 3524...0016 (44 digits).
std::unique_ptr<cfe::TCFe> MakeCoupon();

// Appends an item `n` (1-based) of value `value` to the coupon, without touching totals.
cfe::TDetCollectionItem& AddItem(cfe::TCFe& cfe, int n, double value);

}  // namespace tarvik::testutil
