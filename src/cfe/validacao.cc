/*
 * Checks state codes, state abbreviations and municipality codes by exact lookup in fixed tables,
 * plus the check-digit rule for municipalities. ValidarMunicipio uses ValidarCodigoUF for its
 * first two digits.
 */
#include "cfe/validacao.h"

#include <algorithm>
#include <string>

namespace tarvik::cfe {

bool ValidarCodigoUF(int codigo) {
  static constexpr int kCodigos[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                     41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
  return std::find(std::begin(kCodigos), std::end(kCodigos), codigo) != std::end(kCodigos);
}

bool ValidarUF(std::string_view uf) {
  static constexpr std::string_view kSiglas[] = {
      "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB",
      "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
  return std::find(std::begin(kSiglas), std::end(kSiglas), uf) != std::end(kSiglas);
}

bool ValidarMunicipio(int codigo) {
  // The exceptions are checked before the range test, so any code that shares an exception's first
  // six digits is valid only when it equals that exception exactly.
  if (codigo == 9999999) return true;
  // Municipalities whose codes break the check-digit rule.
  static constexpr int kExcecoes[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                      3152131, 4305871, 5203939, 5203962};
  for (int excecao : kExcecoes)
    if (codigo / 10 == excecao / 10) return codigo == excecao;
  if (codigo < 1000000 || codigo > 9999999) return false;
  std::string digits = std::to_string(codigo);
  // Digits one and two must be a valid state code, and digits three to six must not all be zero.
  if (!ValidarCodigoUF(std::stoi(digits.substr(0, 2))) || digits.substr(2, 4) == "0000")
    return false;
  static constexpr int kPesos[] = {1, 2, 1, 2, 1, 2};
  int soma = 0;
  // Each digit is weighted alternately 1 and 2, and the digits of each product are added. For
  // 3550308: 3+(1+0)+5+0+3+0 = 12, the remainder is 2, so the check digit is 10-2 = 8, which
  // matches the last digit.
  for (int i = 0; i < 6; ++i) {
    int produto = (digits[i] - '0') * kPesos[i];
    soma += produto / 10 + produto % 10;
  }
  int resto = soma % 10;
  int dv = resto == 0 ? 0 : 10 - resto;
  return digits[6] - '0' == dv;
}

}  // namespace tarvik::cfe
