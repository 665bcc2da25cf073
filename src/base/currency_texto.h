// Currency::ToFixed without the allocation, for writers that append many amounts.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/currency.h"

namespace tarvik::base {

constexpr size_t kTextoMoedaMaximo = 32;

// value.ToFixed(decimals) written into `buffer`; the text's view into it.
std::string_view FixedInto(Currency value, char (&buffer)[kTextoMoedaMaximo], int decimals);

}  // namespace tarvik::base
