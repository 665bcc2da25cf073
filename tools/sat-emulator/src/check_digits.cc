/*
 * Validates Brazilian registration numbers and codes by recomputing their check digits from the
 * leading digits. A shared weighted mod-11 routine serves CNPJ, CPF and the access key digit. The
 * SP state registration, GTIN and IBGE municipality code each use their own weights. Every
 * validator checks length and that all characters are digits before any arithmetic.
 */
#include "check_digits.h"

namespace satemu {
namespace {

int Digit(char c) { return c - '0'; }

// Weighted sum mod 11 check digit with weights cycling 2..max_weight from the right.
int Mod11Digit(std::string_view digits, int max_weight) {
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += Digit(*it) * weight;
    weight = weight == max_weight ? 2 : weight + 1;
  }
  // A remainder of 0 or 1 gives digit 0, and any other gives 11 minus it: a sum of 100 leaves 1
  // and gives 0, and a sum leaving 5 gives 6.
  int rest = sum % 11;
  return rest < 2 ? 0 : 11 - rest;
}

bool AllSame(std::string_view digits) {
  // Needs a non-empty view; the validators reach it only after checking length. A run of one
  // repeated digit is rejected whatever its check digits.
  return digits.find_first_not_of(digits.front()) == std::string_view::npos;
}

}  // namespace

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsValidCnpj(std::string_view d) {
  if (d.size() != 14 || !AllDigits(d) || AllSame(d)) return false;
  // The second check digit is computed over the first 12 digits plus the first check digit.
  return Mod11Digit(d.substr(0, 12), 9) == Digit(d[12]) &&
         Mod11Digit(d.substr(0, 13), 9) == Digit(d[13]);
}

bool IsValidCpf(std::string_view d) {
  if (d.size() != 11 || !AllDigits(d) || AllSame(d)) return false;
  // With weights up to 11, 9 or 10 digits never wrap: the weights run 2..10 and then 2..11.
  return Mod11Digit(d.substr(0, 9), 11) == Digit(d[9]) &&
         Mod11Digit(d.substr(0, 10), 11) == Digit(d[10]);
}

bool IsValidIeSaoPaulo(std::string_view d) {
  if (d.size() != 12 || !AllDigits(d)) return false;
  static const int kFirst[8] = {1, 3, 4, 5, 6, 7, 8, 10};
  static const int kSecond[11] = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += Digit(d[i]) * kFirst[i];
  // Taking mod 11 and then mod 10 turns a remainder of 10 into digit 0. The second sum covers the
  // first 11 digits, including the first check digit at position 8.
  if ((sum % 11) % 10 != Digit(d[8])) return false;
  sum = 0;
  for (int i = 0; i < 11; ++i) sum += Digit(d[i]) * kSecond[i];
  return (sum % 11) % 10 == Digit(d[11]);
}

bool IsValidGtin(std::string_view d) {
  if (!AllDigits(d)) return false;
  if (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14) return false;
  int sum = 0;
  int weight = 3;
  // Walks left from the digit before the check digit with weights 3, 1, 3, ...; a sum of 57 needs
  // check digit (10 - 7) % 10 = 3.
  for (size_t i = d.size() - 1; i-- > 0;) {
    sum += Digit(d[i]) * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10 == Digit(d.back());
}

bool IsValidMunicipio(std::string_view d) {
  if (d.size() != 7 || !AllDigits(d)) return false;
  int sum = 0;
  for (int i = 0; i < 6; ++i) {
    // Digits at odd positions are doubled, and two-digit products add their digits: 7 * 2 = 14
    // adds 1 + 4 = 5.
    int product = Digit(d[i]) * (i % 2 == 0 ? 1 : 2);
    sum += product / 10 + product % 10;
  }
  return (10 - sum % 10) % 10 == Digit(d[6]);
}

int AccessKeyDigit(std::string_view digits43) { return Mod11Digit(digits43, 9); }

}  // namespace satemu
