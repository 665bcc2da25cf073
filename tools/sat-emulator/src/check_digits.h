// Check digits of the registration numbers and codes the device validates.
#pragma once

#include <string>
#include <string_view>

namespace satemu {

bool IsValidCnpj(std::string_view digits);        // 14 digits, mod 11 twice
bool IsValidCpf(std::string_view digits);         // 11 digits, mod 11 twice
bool IsValidIeSaoPaulo(std::string_view digits);  // 12 digits, the two SP check digits
bool IsValidGtin(std::string_view digits);        // GTIN-8/12/13/14, mod 10
bool IsValidMunicipio(std::string_view digits);   // 7-digit IBGE code, mod 10

// Check digit of an access key: weights 2..9 from the right over its first 43
// digits; 11 minus the remainder, 0 when the remainder is 0 or 1.
int AccessKeyDigit(std::string_view digits43);

bool AllDigits(std::string_view text);

}  // namespace satemu
