// The validation rules of a sale (the four-digit codes the device answers with 06010).
#pragma once

#include <string_view>

#include "sale.h"
#include "settings.h"

namespace satemu {

struct Verdict {
  int code = 0;   // rejection code, 0 when the sale passes
  int item = 0;   // item number the rejection refers to, 0 when none
  int alert = 0;  // 1005 or 1234 when the sale passes with an alert
};

// Checks everything that can be told from the input alone (no computed values).
Verdict CheckSale(const Sale& sale, const Settings& settings);

// A number of the schema's plain form: 1..int_digits integer digits, a point and
// min..max decimals ("12.10" for (13, 2, 2)).
bool IsPlainNumber(std::string_view text, int int_digits, int min_decimals, int max_decimals);

}  // namespace satemu
