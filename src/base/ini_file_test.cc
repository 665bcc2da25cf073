/*
 * Checks IniFile against the Windows profile functions: case-insensitive names, the first key
 * winning, malformed lines skipped, quotes and blanks in values, comments, decoding by byte-order
 * mark or validity, keys outside sections, and a missing file.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include "testutil/utf16.h"

namespace tarvik::base {
namespace {

TEST(IniFile, NamesAreCaseInsensitiveAndFirstKeyWins) {
  auto ini = IniFile::Parse(
      "[Banco de Dados]\r\nDATABASE=/a.fdb\r\ndatabase=/b.fdb\r\n[SAT]\r\nimpressao=S\r\n");
  EXPECT_EQ(ini.ReadString("banco de dados", "Database", ""), "/a.fdb");
  EXPECT_EQ(ini.ReadString("Sat", "Impressao", "N"), "S");
  EXPECT_EQ(ini.ReadString("Sat", "Missing", "N"), "N");
  EXPECT_FALSE(ini.HasKey("Sat", "Missing"));
}

TEST(IniFile, GarbageLinesDoNotStopTheRead) {
  // "[Sat" without ']' leaves no section, so the line after it is dropped too; "=" has an empty
  // key, and the control bytes have no '='.
  auto ini = IniFile::Parse(
      "garbage\n\xff\xfe\n[Sat\nno equals sign here\n[Sat]\n=\nModelo=1\n\x01\x02\nDll=/x.so\n");
  EXPECT_EQ(ini.ReadString("Sat", "Modelo", ""), "1");
  EXPECT_EQ(ini.ReadString("Sat", "Dll", ""), "/x.so");
}

TEST(IniFile, ValuesAsWindowsReadsThem) {
  // 344 characters on one value line show that no line length limit applies.
  const std::string signature(344, 'A');
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"Impressao=\"S\"", "S"},  // quotes written by Windows tools
      {"Dll=\"/opt/sat/lib sat.so\"", "/opt/sat/lib sat.so"},
      {"Dll='/opt/sat/lib.so'", "/opt/sat/lib.so"},
      {"Dll=\"/opt/sat/lib.so", "\"/opt/sat/lib.so"},  // unmatched: kept
      {"Dll=\"\"quoted\"\"", "\"quoted\""},            // one pair only
      {"  Dll  =   /opt/sat/lib.so   ", "/opt/sat/lib.so"},
      {"Dll=a=b", "a=b"},  // after the first "="
      {"Dll=/opt/sat ;not a comment", "/opt/sat ;not a comment"},
      {"Dll=", ""},
      {"Dll=x\t", "x"},
  };
  for (const Case& c : cases) {
    auto ini = IniFile::Parse(std::string("[Sat]\r\n") + c.line + "\r\n");
    // Each case writes either Dll or Impressao, so Dll is read with the Impressao value, then "?",
    // as its default.
    EXPECT_EQ(ini.ReadString("Sat", "Dll", ini.ReadString("Sat", "Impressao", "?")), c.expected)
        << c.line;
  }
  auto ini = IniFile::Parse("[Sat]\nAssinatura=" + signature + "\n; Dll=/commented\n  ;x=1\n");
  EXPECT_EQ(ini.ReadString("Sat", "Assinatura", ""), signature);
  EXPECT_FALSE(ini.HasKey("Sat", "Dll"));
  // After trimming, "  ;x=1" starts with ';', so it is a comment and no key named ";x" is stored.
  EXPECT_FALSE(ini.HasKey("Sat", ";x"));
}

TEST(IniFile, TextIsUtf8OrWindows1252) {
  // A byte-order mark, a UTF-8 path and a Windows-1252 path with the same letters.
  auto utf8 = IniFile::Parse("\xEF\xBB\xBF[Banco de Dados]\nDatabase=/dados/Jo\xC3\xA3o.fdb\n");
  EXPECT_EQ(utf8.ReadString("Banco de Dados", "Database", ""), "/dados/Jo\xC3\xA3o.fdb");
  auto ansi = IniFile::Parse("[Banco de Dados]\r\nDatabase=/dados/Jo\xE3o.fdb\r\n");
  // The Windows-1252 byte is re-encoded to the same UTF-8 bytes the first file holds.
  EXPECT_EQ(ansi.ReadString("Banco de Dados", "Database", ""), "/dados/Jo\xC3\xA3o.fdb");
}

TEST(IniFile, ByteOrderMarksOfWindowsTools) {
  // Backslashes inside the quotes are kept; only the surrounding pair is removed.
  const std::string text = "[Banco de Dados]\r\nDatabase=\"C:\\dados\\Jo\xC3\xA3o.fdb\"\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
      {"UTF-16 little-endian (Notepad's Unicode)", testutil::Utf16(text, false)},
      {"UTF-16 big-endian", testutil::Utf16(text, true)},
      // A UTF-8 mark with a line added in Windows-1252 (found by fuzzing: the mark,
      // decoded with the rest, hid the first section).
      {"Windows-1252 after a UTF-8 mark",
       "\xEF\xBB\xBF[Banco de Dados]\r\nDatabase=\"C:\\dados\\Jo\xE3o.fdb\"\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::Parse(c.bytes).ReadString("Banco de Dados", "Database", "?"),
              "C:\\dados\\Jo\xC3\xA3o.fdb")
        << c.what;
  }
}

TEST(IniFile, KeysBeforeAnySectionAreIgnored) {
  auto ini = IniFile::Parse("Dll=/x.so\n[ Sat ]\nModelo=2\n");
  EXPECT_EQ(ini.ReadString("Sat", "Modelo", ""), "2");
  // Dll comes before the first header, so it is not stored under any section.
  EXPECT_FALSE(ini.HasKey("", "Dll"));
}

TEST(IniFile, MissingFileIsNoFile) {
  // Load reports a missing file as nullopt rather than throwing.
  EXPECT_FALSE(IniFile::Load("/nonexistent/DudezeRuduz.ini").has_value());
}

}  // namespace
}  // namespace tarvik::base
