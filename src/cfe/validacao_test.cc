#include "cfe/validacao.h"

#include <gtest/gtest.h>

namespace tarvik::cfe {
namespace {

TEST(Validacao, StateCodesAndAbbreviations) {
  for (int code : {12, 35, 53, 17, 90, 91}) EXPECT_TRUE(ValidarCodigoUF(code)) << code;
  for (int code : {0, 10, 36, 99}) EXPECT_FALSE(ValidarCodigoUF(code)) << code;
  for (const char* uf : {"SP", "RJ", "DF", "EX"}) EXPECT_TRUE(ValidarUF(uf)) << uf;
  for (const char* uf : {"sp", "XX", "", "SPX"}) EXPECT_FALSE(ValidarUF(uf)) << uf;
}

TEST(Validacao, MunicipalityCodes) {
  struct Case {
    int code;
    bool valid;
  } cases[] = {
      {3550308, true},   // São Paulo
      {3304557, true},   // Rio de Janeiro
      {3550309, false},  // wrong check digit
      {9999999, true},
      {2201919, true},   // exceptions to the check digit
      {4305871, true},
      {2201918, false},  // an exception's first six digits, another code
      {3500001, false},  // digits three to six are "0000"
      {9950308, false},  // no such state
      {355030, false},   // six digits
      {0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidarMunicipio(c.code), c.valid) << c.code;
}

}  // namespace
}  // namespace tarvik::cfe
