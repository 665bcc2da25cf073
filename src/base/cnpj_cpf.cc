/*
 * Checks CNPJ and CPF numbers by recomputing their two modulo-11 check digits: the first over the
 * leading digits, the second over those digits plus the first check digit, each compared with the
 * digit written in the number.
 */
#include "base/cnpj_cpf.h"

#include "base/text.h"

namespace tarvik::base {
namespace {

// Only reached after the length check, so front() never reads an empty view.
bool one_repeated_digit(std::string_view digits) {
  return digits.find_first_not_of(digits.front()) == std::string_view::npos;
}

// Modulo-11 check digit over `digits` with the given weights.
int check_digit(std::string_view digits, const int* weights) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * weights[i];
  int rest = sum % 11;
  // Rests 0 and 1 give digit 0; a sum of 30 leaves rest 8 and gives 11 - 8 = 3.
  return rest < 2 ? 0 : 11 - rest;
}

}  // namespace

bool IsValidCnpj(std::string_view digits) {
  if (digits.size() != 14 || !IsAllDigits(digits) || one_repeated_digit(digits)) return false;
  static constexpr int kFirst[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecond[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return check_digit(digits.substr(0, 12), kFirst) == digits[12] - '0' &&
         check_digit(digits.substr(0, 13), kSecond) == digits[13] - '0';
}

bool IsValidCpf(std::string_view digits) {
  if (digits.size() != 11 || !IsAllDigits(digits) || one_repeated_digit(digits)) return false;
  static constexpr int kFirst[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecond[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return check_digit(digits.substr(0, 9), kFirst) == digits[9] - '0' &&
         check_digit(digits.substr(0, 10), kSecond) == digits[10] - '0';
}

}  // namespace tarvik::base
