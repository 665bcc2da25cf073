/*
 * Checks case folding, the first-key rule, defaults for missing keys, that malformed lines are
 * skipped without losing the keys after them, and that a missing path gives no IniFile.
 */
#include "model/ini_file.h"

#include <gtest/gtest.h>

namespace tarvik::model {
namespace {

TEST(IniFile, NamesAreCaseInsensitiveAndFirstKeyWins) {
  // CRLF line ends and one key written twice in different case: the upper-case first one must win.
  auto ini = IniFile::Parse(
      "[Banco de Dados]\r\nDATABASE=/a.fdb\r\ndatabase=/b.fdb\r\n[SAT]\r\nimpressao=S\r\n");
  EXPECT_EQ(ini.ReadString("banco de dados", "Database", ""), "/a.fdb");
  EXPECT_EQ(ini.ReadString("Sat", "Impressao", "N"), "S");
  EXPECT_EQ(ini.ReadString("Sat", "Missing", "N"), "N");
  EXPECT_FALSE(ini.HasKey("Sat", "Missing"));
}

TEST(IniFile, GarbageLinesDoNotStopTheRead) {
  auto ini = IniFile::Parse(
      "\xff\xfe garbage\n[Sat\nno equals sign here\n[Sat]\n=\nModelo=1\n\x01\x02\nDll=/x.so\n");
  EXPECT_EQ(ini.ReadString("Sat", "Modelo", ""), "1");
  EXPECT_EQ(ini.ReadString("Sat", "Dll", ""), "/x.so");
}

TEST(IniFile, MissingFileIsNoFile) {
  EXPECT_FALSE(IniFile::Load("/nonexistent/DudezeRuduz.ini").has_value());
}

}  // namespace
}  // namespace tarvik::model
