// Check digits of the Brazilian registration numbers.
#pragma once

#include <string_view>

namespace tarvik::base {

// True for 14 digits whose last two are the CNPJ check digits. Punctuation is not
// accepted, and a number of one repeated digit ("00000000000000") is invalid.
bool IsValidCnpj(std::string_view digits);
// The same for a CPF of 11 digits.
bool IsValidCpf(std::string_view digits);

}  // namespace tarvik::base
