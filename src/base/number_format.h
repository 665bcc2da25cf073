// Numbers as text with a fixed number of decimals. A value exactly halfway between
// two representable decimals rounds away from zero. The pt-BR forms use "," for
// decimals and "." for thousands.
#pragma once

#include <string>

#include "base/currency.h"

namespace tarvik::base {

// "." as separator, no thousands separator, a leading "-" when negative
// (FormatDecimal(Currency(-1), 2) is "-1.00"). `decimals` 0..4 for amounts, 0..15
// for doubles. A double is taken at its shortest round-trip decimal text, so 2.675
// gives "2.68".
std::string FormatDecimal(Currency value, int decimals);
std::string FormatDecimal(double value, int decimals);

// pt-BR display: FormatBR(Currency::FromDouble(1234.5), 2) is "1.234,50"; without
// thousands "1234,50".
std::string FormatBR(Currency value, int decimals, bool thousands = true);
std::string FormatBR(double value, int decimals, bool thousands = true);

// Whole number with "." between thousands: 1234567 gives "1.234.567".
std::string FormatIntBR(long long value);

}  // namespace tarvik::base
