#include "base/text.h"

#include <gtest/gtest.h>

#include "base/accents.h"
#include "base/code_page.h"

namespace tarvik::base {
namespace {

TEST(Text, TrimCaseAndReplace) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("vProd-ç"), "VPROD-ç");
  EXPECT_TRUE(SameText("10PART", "10part"));
  EXPECT_FALSE(SameText("10part", "10par"));
  EXPECT_EQ(ReplaceAll("a&b&&c", "&", "&amp;"), "a&amp;b&amp;&amp;c");
  EXPECT_EQ(EscapeMarkup("P&D <x> \"q\" 'a' ção"),
            "P&amp;D &lt;x&gt; &quot;q&quot; &#39;a&#39; ção");
}

TEST(Text, DigitsAndPadding) {
  EXPECT_EQ(Somente_Numeros("12.345.678/0001-95"), "12345678000195");
  EXPECT_EQ(Somente_Numeros("abc"), "");
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(PadRight("ção", 5), "ção  ");
  EXPECT_EQ(Utf8Length("ção"), 3u);
}

TEST(Text, Utf8LengthCountsCharactersAcrossWords) {
  std::string cedilhas;
  for (int i = 0; i < 21; ++i) cedilhas += "ç";  // 42 bytes, pairs across word ends
  const struct {
    std::string text;
    size_t length;
  } cases[] = {
      {"", 0},
      {"abcdefgh", 8},
      {"abcdefgç", 8},  // a pair split at the word's end
      {cedilhas, 21},
      {"PARAFUSO SEXTAVADO M8 GM ção 日本 €", 33},  // 3- and 2-byte sequences
      {"\xF0\x9F\x98\x80 1234567", 9},              // a 4-byte sequence
      {"\x80\x80"
       "abc\xBF",
       3},  // stray continuation bytes add nothing
      {std::string(1000, 'S'), 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
}

TEST(Accents, StripsLatinLetters) {
  EXPECT_EQ(StripAccents("Ação Ênfase ÀÉÎÕÜ ñÑ çÇ ý ÿ"), "Acao Enfase AEIOU nN cC y y");
  EXPECT_EQ(StripAccents("× Ø ø Þ þ ß ÷"), "x 0 0 b b B /");
  EXPECT_EQ(StripAccents("€ 日本"), "€ 日本");
}

TEST(CodePage, Windows1252RoundTrip) {
  EXPECT_EQ(AnsiToUtf8("A\xe7\xe3o \x80"), "Ação €");
  EXPECT_EQ(Utf8ToAnsi("Ação €"), "A\xe7\xe3o \x80");
  EXPECT_EQ(Utf8ToAnsi("日"), "?");           // lacking in the code page
  EXPECT_EQ(AnsiToUtf8("\x81"), "\xc2\x81");  // undefined byte keeps its value
  EXPECT_EQ(Utf8ToAnsi("\xc2\x81"), "\x81");
  EXPECT_EQ(Utf8ToAnsi("a\xe7z"), "a\xe7z");  // not UTF-8: taken as a code-page byte
  EXPECT_EQ(ThroughAnsi("Ação 日"), "Ação ?");
  EXPECT_EQ(DecodeUtf8OrAnsi("\xe7"), "ç");
  EXPECT_EQ(DecodeUtf8OrAnsi("ç"), "ç");
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xc3"));
}

TEST(CodePage, FindsOneByteOutsideAsciiAnywhereInALongText) {
  // Texts are looked at by blocks and words: the byte at every place of a few blocks.
  const std::string ascii(150, 'a');
  EXPECT_TRUE(IsAscii(ascii));
  for (size_t at = 0; at < ascii.size(); ++at) {
    std::string texto = ascii;
    texto[at] = '\xe7';
    EXPECT_FALSE(IsAscii(texto)) << at;
    EXPECT_EQ(DecodeUtf8OrAnsi(texto), ascii.substr(0, at) + "ç" + ascii.substr(at + 1)) << at;
  }
}

}  // namespace
}  // namespace tarvik::base
