// Lenient reading of numbers written by people and programs of either convention.
#pragma once

#include <optional>
#include <string_view>

namespace tarvik::base {

// Leading and trailing blanks are ignored; every "." and "," is a separator and,
// while more than one remains, the first is dropped; so "1.234,50", "1,234.50",
// "1234,5" and "1234.5" all read 1234.5. nullopt when the rest is not a number.
std::optional<double> ParseDecimalLenient(std::string_view text);

// Like ParseDecimalLenient, with `fallback` for a text that is not a number.
double StrToFloatDef(std::string_view text, double fallback);

// A decimal integer, optionally signed, with blanks around it; nullopt otherwise
// (also on overflow of 32 bits).
std::optional<int> ParseInt(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);
// ParseInt, raising EConvertError "'text' não é um valor inteiro válido" otherwise.
int StrToInt(std::string_view text);

}  // namespace tarvik::base
