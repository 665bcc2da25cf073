/*
 * Checks the receipt formatters against known inputs. The cases cover registration numbers with
 * and without padding, every CEP branch, key grouping with the default and a custom separator, SAT
 * serial padding, and UTF-8 cutting.
 */
#include "receipt/extrato_formats.h"

#include <gtest/gtest.h>

namespace tarvik::receipt {
namespace {

TEST(ExtratoFormatsTest, RegistrationNumbers) {
  EXPECT_EQ(FormatarCNPJ("60892858000130"), "60.892.858/0001-30");
  EXPECT_EQ(FormatarCNPJ("892858000130"), "00.892.858/0001-30");
  EXPECT_EQ(FormatarCPF("12345678909"), "123.456.789-09");
  EXPECT_EQ(FormatarCPF("345678909"), "003.456.789-09");
  EXPECT_EQ(FormatarCNPJouCPF("60.892.858/0001-30"), "60.892.858/0001-30");
  EXPECT_EQ(FormatarCNPJouCPF("123.456.789-09"), "123.456.789-09");
  // Five digits are not 14, so they are formatted as a CPF and padded in front to 11 digits.
  EXPECT_EQ(FormatarCNPJouCPF("12345"), "000.000.123-45");
  EXPECT_EQ(FormatarCNPJouCPF(""), "");
}

TEST(ExtratoFormatsTest, Cep) {
  const std::pair<const char*, const char*> cases[] = {
      {"1202001", "01202-001"}, {"01202001", "01202-001"}, {"123", "00123-000"},
      {"12345", "12345-000"},   {"123456", "00123-456"},   {"1234", "01234-000"},
  };
  for (const auto& [digits, want] : cases) EXPECT_EQ(FormatarCEP(digits), want) << digits;
}

TEST(ExtratoFormatsTest, KeyAndSerial) {
  const std::string key = "35241260892858000130590014453640106945747522";
  EXPECT_EQ(FormatarChave(key), "3524 1260 8928 5800 0130 5900 1445 3640 1069 4574 7522");
  EXPECT_EQ(FormatarChave(key, '_'), "3524_1260_8928_5800_0130_5900_1445_3640_1069_4574_7522");
  EXPECT_EQ(FormatarSerieSAT(900000102), "900.000.102");
  // The seven digits gain two leading zeros to reach nine.
  EXPECT_EQ(FormatarSerieSAT(1445364), "001.445.364");
}

TEST(ExtratoFormatsTest, Utf8LeftCutsAtCharacters) {
  EXPECT_EQ(Utf8Left("AÇÚCAR", 3), "AÇÚ");
  EXPECT_EQ(Utf8Left("ABC", 10), "ABC");
  // A count of zero yields an empty string even when the input is not empty.
  EXPECT_EQ(Utf8Left("ÉÉ", 0), "");
}

}  // namespace
}  // namespace tarvik::receipt
