/*
 * Tests TPdvIBPTax, which reads IBPT tax-rate tables written as semicolon-separated text. A table
 * is opened with AbrirTabela and then searched with Procurar or Localizar, either for a whole code
 * or for the first row whose code contains the query. A shared fixture holds one format rule per
 * line, while PdvIBPTaxFileTest writes small tables to a temporary folder to cover encodings, line
 * ends, reopening and errors. Several tests work out the expected row by scanning Itens() in order
 * and compare row addresses, so lookups must return pointers into the same storage that Itens()
 * exposes.
 */
#include "ibpt/pdv_ibptax.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/date_time.h"
#include "base/text.h"
#include "testutil/paths.h"
#include "testutil/utf16.h"

namespace tarvik::ibpt {
namespace {

using testutil::TempDir;
using testutil::Utf16;

// Both fixture tests open this same file, so a line added to it changes the row counts and the
// Itens() order that FixtureRowsAndFacts checks.
std::filesystem::path Fixture() { return testutil::fixtures_dir() / "IBPTax" / "IBPTax.csv"; }

// The thirteen column names expected on the first line; FixtureRowsAndFacts checks that Arquivo()
// keeps this line unchanged at index 0.
const char kHeader[] =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
    "vigenciainicio;vigenciafim;chave;versao;fonte";
// The last five fields of every generated row: start and end of the effective period, key, version
// and source, which the table reports back as its file facts.
const char kTail[] = ";20/06/2026;31/07/2026;42CA5A;26.1.L;IBPT/empresometro.com.br";

// Returns the text of the EPdvIBPTax that action throws, or "(no error)" if it returns normally;
// any other exception escapes to the test, which is how ErrorMessages tells the directory case
// apart.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const EPdvIBPTax& error) {
    return error.what();
  }
  return "(no error)";
}

// The values Procurar should write to its out arguments; tabela is the numeric kind column, for
// example 2 for the four-digit code that FixtureRowsAndFacts sees as tabLST.
struct Expected {
  std::string ex;
  std::string descricao;
  int tabela;
  double fed_nac, fed_imp, estadual, municipal;
};

// One lookup: parcial selects containment instead of whole-code matching, and an empty row means
// Procurar must return false.
struct LookupCase {
  const char* what;
  const char* codigo;
  bool parcial;
  std::optional<Expected> row;  // nullopt: not found
};

// The fixture holds one line for each rule of the format; see its lines for the cases.
const LookupCase kFixtureCases[] = {
    {"plain row", "10063021", true,
     Expected{"", "Arroz semibranqueado,etc.n/parboilizado, polido,brunido", 0, 13.45, 16.64, 18,
              0}},
    {"quoted semicolon, Windows-1252 text, comma rates", "09012100", true,
     Expected{"", "Café torrado; não descafeinado", 0, 20, 16.45, 18, 0}},
    {"partial lookup finds the first code containing it", "1006", true,
     Expected{"", "Arroz semibranqueado,etc.n/parboilizado, polido,brunido", 0, 13.45, 16.64, 18,
              0}},
    {"exact lookup needs the whole code", "1006", false,
     Expected{"", "Código de quatro dígitos", 2, 5, 6, 2, 3}},
    {"exact lookup of a prefix finds nothing", "0901", false, std::nullopt},
    {"doubled quotes; the first of two rows wins", "22021000", true,
     Expected{"", "Águas minerais \"com gás\"", 0, 13.76, 17.62, 18, 0}},
    {"thousands separators either way, unreadable rate", "84713012", true,
     Expected{"", "Máquinas portáteis", 0, 13.45, 1234.5, 1234.5, 0}},
    {"fourteen fields rejected", "71131100", true, std::nullopt},
    {"empty kind rejected", "71171100", true, std::nullopt},
    {"kind not a number rejected", "71179000", true, std::nullopt},
    {"after a blanks-only line; trimmed fields, empty rate", "94036000", true,
     Expected{"02", "Móveis de madeira", 0, 13.45, 0, 18, 0}},
    {"quoted \"Ex\" inside a description", "39269090", true,
     Expected{"", "Outras obras de plásticos Ex 01", 0, 15, 16.45, 18, 0}},
    {"row after the empty line is not read", "49019900", true, std::nullopt},
    {"empty code matches nothing", "", true, std::nullopt},
    {"blank code matches nothing", "   ", true, std::nullopt},
    {"code trimmed", " 10063021 ", false,
     Expected{"", "Arroz semibranqueado,etc.n/parboilizado, polido,brunido", 0, 13.45, 16.64, 18,
              0}},
};

TEST(PdvIBPTaxTest, FixtureLookups) {
  TPdvIBPTax table;
  ASSERT_TRUE(table.AbrirTabela(Fixture()));
  for (const LookupCase& c : kFixtureCases) {
    SCOPED_TRACE(c.what);
    // Sentinels that no real row yields, so a miss can prove that Procurar left the out arguments
    // alone.
    std::string ex = "?", descricao = "?";
    int tabela = -1;
    double nac = -1, imp = -1, est = -1, mun = -1;
    bool found = table.Procurar(c.codigo, ex, descricao, tabela, nac, imp, est, mun, c.parcial);
    // ASSERT rather than EXPECT, so a mismatch stops before c.row is dereferenced.
    ASSERT_EQ(found, c.row.has_value());
    if (!found) {
      EXPECT_EQ(descricao, "?");  // out arguments untouched
      EXPECT_EQ(nac, -1);
      continue;
    }
    EXPECT_EQ(ex, c.row->ex);
    EXPECT_EQ(descricao, c.row->descricao);
    EXPECT_EQ(tabela, c.row->tabela);
    EXPECT_DOUBLE_EQ(nac, c.row->fed_nac);
    EXPECT_DOUBLE_EQ(imp, c.row->fed_imp);
    EXPECT_DOUBLE_EQ(est, c.row->estadual);
    EXPECT_DOUBLE_EQ(mun, c.row->municipal);
  }
}

TEST(PdvIBPTaxTest, FixtureRowsAndFacts) {
  TPdvIBPTax table;
  ASSERT_TRUE(table.AbrirTabela(Fixture()));
  std::vector<std::string> codes;
  // Itens() lists only the accepted rows, in file order; 22021000 appears twice even though
  // lookups return the first of the two.
  for (const TPdvIBPTaxRegistro& row : table.Itens()) codes.emplace_back(row.NCM);
  EXPECT_EQ(codes, (std::vector<std::string>{"10063021", "09012100", "1006", "22021000", "22021000",
                                             "84713012", "94036000", "39269090"}));
  // Index 2 is the code 1006, whose kind field 2 maps to tabLST.
  EXPECT_EQ(table.Itens()[2].Tabela, TPdvIBPTaxTabela::tabLST);
  // Index 4 is the second 22021000 row, the one that loses to the first in the lookup cases.
  EXPECT_EQ(table.Itens()[4].Excecao, "01");
  // Arquivo() counts 15 lines, the header and the lines rejected as rows included, against the 8
  // rows.
  EXPECT_EQ(table.Arquivo().size(), 15u);
  EXPECT_EQ(table.Arquivo()[0], kHeader);
  EXPECT_EQ(table.VigenciaInicio(), base::EncodeDate(2026, 6, 20));
  EXPECT_EQ(table.VigenciaFim(), base::EncodeDate(2026, 7, 31));
  // The file facts come from the last fields of the rows, the same values kTail writes.
  EXPECT_EQ(table.ChaveArquivo(), "42CA5A");
  EXPECT_EQ(table.VersaoArquivo(), "26.1.L");
  EXPECT_EQ(table.Fonte(), "IBPT/empresometro.com.br");
}

// Tables written to a file for the cases the fixture cannot hold at once.
class PdvIBPTaxFileTest : public ::testing::Test {
 protected:
  // Each call writes a new file, t1.csv, t2.csv and so on, so no step overwrites a file that an
  // earlier step wrote.
  std::filesystem::path Write(const std::string& bytes) {
    std::filesystem::path path = dir_ / ("t" + std::to_string(++count_) + ".csv");
    testutil::write_file(path, bytes);
    return path;
  }
  // Builds a well-formed line of 13 fields: code, empty Ex, kind 0, quoted description, rate as
  // the national federal rate, zeros for the imported, state and municipal rates, then kTail.
  static std::string Row(const std::string& code, const std::string& description,
                         const std::string& rate) {
    return code + ";;0;\"" + description + "\";" + rate + ";0;0;0" + kTail;
  }
  // Description of the whole-code match, or "(none)" when Localizar returns null; it shows which
  // table answers after a reopening.
  static std::string Description(const TPdvIBPTax& table, const std::string& code) {
    const TPdvIBPTaxRegistro* row = table.Localizar(code, false);
    return row ? std::string(row->Descricao) : "(none)";
  }

  TempDir dir_;
  int count_ = 0;
};

TEST_F(PdvIBPTaxFileTest, ErrorMessages) {
  TPdvIBPTax table;
  // Localizar before any AbrirTabela throws instead of returning null.
  EXPECT_EQ(Message([&] { table.Localizar("1006", true); }),
            "Tabela de itens ainda não foi aberta!");
  std::filesystem::path missing = dir_ / "nada.csv";
  EXPECT_EQ(Message([&] { table.AbrirTabela(missing); }),
            "Arquivo informado \"" + missing.string() + "\" não encontrando!");
  // A directory exists but cannot be read as a file; its error comes from the file layer and is
  // not an EPdvIBPTax.
  EXPECT_THROW(table.AbrirTabela(dir_.path()), base::EFileError);  // there, not readable
  // A zero-byte file gets its own message, different from the one for a missing file.
  std::filesystem::path empty = Write("");
  EXPECT_EQ(Message([&] { table.AbrirTabela(empty); }), "Arquivo de itens não foi baixado!");
  // A header alone opens, without rows: lookups still report the table as not opened.
  EXPECT_FALSE(table.AbrirTabela(Write(std::string(kHeader) + "\r\n")));
  EXPECT_EQ(Message([&] { table.Localizar("1006", true); }),
            "Tabela de itens ainda não foi aberta!");
  // The failed header-only opening leaves no file facts behind either.
  EXPECT_EQ(table.ChaveArquivo(), "");
}

TEST_F(PdvIBPTaxFileTest, EveryOpeningReplacesTheTableAndAMissingFileKeepsIt) {
  TPdvIBPTax table;
  std::filesystem::path path = Write(std::string(kHeader) + "\n" + Row("1", "um", "1"));
  ASSERT_TRUE(table.AbrirTabela(path));
  // Answers kept for the next look-ups go with the table they came from.
  EXPECT_EQ(Description(table, "1"), "um");
  EXPECT_EQ(Description(table, "2"), "(none)");
  EXPECT_EQ(Description(table, "1"), "um");
  testutil::write_file(path, std::string(kHeader) + "\n" + Row("2", "dois", "2"));
  ASSERT_TRUE(table.AbrirTabela(path));
  EXPECT_EQ(Description(table, "1"), "(none)");
  // A partial lookup of "1" finds nothing as well, because the new table's only code is "2".
  EXPECT_EQ(table.Localizar("1", true), nullptr);
  EXPECT_EQ(Description(table, "2"), "dois");
  EXPECT_THROW(table.AbrirTabela(dir_ / "nada.csv"), EPdvIBPTax);
  EXPECT_EQ(Description(table, "2"), "dois");
}

TEST_F(PdvIBPTaxFileTest, EncodingsAndLineEnds) {
  const std::string cafe = "Caf\xC3\xA9 \xF0\x9F\x98\x80";  // with a character beyond 16 bits
  const std::string utf8 =
      std::string(kHeader) + "\r\n" + Row("1", cafe, "1") + "\r\n" + Row("2", "dois", "2");
  struct Case {
    const char* what;
    std::string bytes;
    std::string description_1;
  };
  // Each case pairs the bytes on disk with the UTF-8 description expected for code 1, whatever the
  // input encoding or line end.
  const Case cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, cafe},
      {"UTF-16 little-endian", Utf16(utf8, false), cafe},
      {"UTF-16 big-endian", Utf16(utf8, true), cafe},
      // A mark over bytes that are not UTF-8 (found by fuzzing: the lines were kept
      // undecoded, not UTF-8).
      {"Windows-1252 after a UTF-8 mark",
       "\xEF\xBB\xBF" + std::string(kHeader) + "\n" + Row("1", "Caf\xE9", "1") + "\n" +
           Row("2", "dois", "2"),
       "Caf\xC3\xA9"},
      {"Windows-1252 without a mark",
       std::string(kHeader) + "\r\n" + Row("1", "Caf\xE9 \x85", "1") + "\r\n" +
           Row("2", "dois", "2"),
       "Caf\xC3\xA9 \xE2\x80\xA6"},
      {"LF line ends",
       std::string(kHeader) + "\n" + Row("1", "um", "1") + "\n" + Row("2", "dois", "2") + "\n",
       "um"},
      {"CR line ends",
       std::string(kHeader) + "\r" + Row("1", "um", "1") + "\r" + Row("2", "dois", "2"), "um"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPdvIBPTax table;
    // A fresh table for every case, so no case can answer from what the previous one read.
    ASSERT_TRUE(table.AbrirTabela(Write(c.bytes)));
    EXPECT_EQ(table.Itens().size(), 2u);
    EXPECT_EQ(Description(table, "1"), c.description_1);
    EXPECT_EQ(Description(table, "2"), "dois");
  }
}

// Look-ups go through an index; they must answer as reading the rows in order would:
// longer codes before and after an equal one, codes that differ only in case.
TEST_F(PdvIBPTaxFileTest, LookupsAnswerAsTheRowsInOrder) {
  // Codes chosen to trap an index: 0101 twice (the first must win), ab12 and AB12 differing only
  // in case, 9ab12 containing ab12, and 101011000 containing 0101, 101 and 11000.
  const std::vector<std::string> codes = {"22021000", "1.01",  "0101", "ab12", "101011000",
                                          "AB12",     "01011", "101",  "0101", "9ab12"};
  std::string text = std::string(kHeader) + "\n";
  for (size_t i = 0; i < codes.size(); ++i)
    text += Row(codes[i], "linha " + std::to_string(i), "1") + "\n";
  TPdvIBPTax table;
  ASSERT_TRUE(table.AbrirTabela(Write(text)));
  // The queries include prefixes of longer codes such as 2202 and 01, single digits, a mixed-case
  // Ab12 and x, which matches nothing.
  const char* queries[] = {"0101",     "101", "1.01", "ab12", "AB12",  "Ab12",      "b1", "2202",
                           "22021000", "9",   "01",   "0",    "11000", "101011000", "x"};
  for (bool parcial : {true, false}) {
    for (const char* query : queries) {
      SCOPED_TRACE(std::string(query) + (parcial ? " partial" : " whole"));
      const TPdvIBPTaxRegistro* expected = nullptr;
      // The reference answer is the first row in Itens() order whose code contains the query
      // (partial) or equals it by base::SameText (whole).
      for (const TPdvIBPTaxRegistro& row : table.Itens()) {
        if (parcial ? row.NCM.find(query) != std::string_view::npos
                    : base::SameText(row.NCM, query)) {
          expected = &row;
          break;
        }
      }
      // Addresses are compared, so the index must return the very row object that Itens() holds.
      EXPECT_EQ(table.Localizar(query, parcial), expected);
    }
  }
}

// A row is read when a look-up first meets it: lines that are not rows, before and after
// one with the same code, and codes told only by reading the whole line, answer as
// reading every line first would, whether Itens() comes before the look-ups or after.
TEST_F(PdvIBPTaxFileTest, LinesReadWhenLookedUpAnswerAsReadingEveryLine) {
  // In order: a line with kind "a" (rejected), X1 with a fourteenth field (rejected), a valid X1,
  // 0101 with leading blanks, a quoted 2202, a code in Windows-1252, a second 0101, a lower-case
  // x1, a valid 101011 after its rejected twin, and a last line whose quote never closes.
  const std::string text = std::string(kHeader) + "\n" + "101011;;a;\"kind not a number\";1;0;0;0" +
                           kTail + "\n" + "X1;;0;fourteen;1;0;0;0" + kTail + ";x\n" +
                           Row("X1", "x1", "1") + "\n" + "  0101;;0;\"leading blanks\";1;0;0;0" +
                           kTail + "\n" + "\"2202\";;0;\"quoted code\";1;0;0;0" + kTail + "\n" +
                           Row("Caf\xE9", "Windows-1252 code", "1") + "\n" +
                           Row("0101", "second 0101", "1") + "\n" + Row("x1", "lower", "1") + "\n" +
                           Row("101011", "a row", "1") + "\n" + "22;;0;\"unclosed\n";
  const std::filesystem::path path = Write(text);
  const char* queries[] = {"0101", "101", "X1", "x1",     "2202", "Caf\xC3\xA9",
                           "caf",  "1",   "22", "101011", "0"};
  // antes does every lookup before calling Itens(), while depois calls Itens() first; both must
  // agree with a plain scan of the rows.
  TPdvIBPTax antes;  // look-ups first
  ASSERT_TRUE(antes.AbrirTabela(path));
  // These pointers are later compared with &antes.Itens()[k], so rows found during lookups must
  // not move when the rest of the file is read.
  std::vector<const TPdvIBPTaxRegistro*> achados;
  for (bool parcial : {true, false})
    for (const char* query : queries) achados.push_back(antes.Localizar(query, parcial));
  std::vector<std::string> codes;
  for (const TPdvIBPTaxRegistro& row : antes.Itens()) codes.emplace_back(row.NCM);
  // Seven rows: the kind-a line, the fourteen-field line and the unclosed last line give none,
  // blanks and quotes around codes are dropped, and the Windows-1252 code comes back as UTF-8.
  EXPECT_EQ(codes, (std::vector<std::string>{"X1", "0101", "2202", "Caf\xC3\xA9", "0101", "x1",
                                             "101011"}));
  TPdvIBPTax depois;  // Itens() first
  ASSERT_TRUE(depois.AbrirTabela(path));
  ASSERT_EQ(depois.Itens().size(), codes.size());
  // i walks achados in the same order in which the loops above filled it.
  size_t i = 0;
  for (bool parcial : {true, false}) {
    for (const char* query : queries) {
      SCOPED_TRACE(std::string(query) + (parcial ? " partial" : " whole"));
      size_t expected = codes.size();
      // Stops at the first matching row; codes.size() is left as the not-found marker.
      for (size_t row = 0; row < codes.size() && expected == codes.size(); ++row)
        if (parcial ? codes[row].find(query) != std::string::npos
                    : base::SameText(codes[row], query))
          expected = row;
      const TPdvIBPTaxRegistro* achado = achados[i++];
      EXPECT_EQ(achado, expected < codes.size() ? &antes.Itens()[expected] : nullptr);
      const TPdvIBPTaxRegistro* outro = depois.Localizar(query, parcial);
      EXPECT_EQ(outro, expected < codes.size() ? &depois.Itens()[expected] : nullptr);
    }
  }
  // The whole lookup of X1 skips the rejected fourteen-field X1 line and returns the valid row
  // described "x1".
  EXPECT_EQ(antes.Localizar("X1", false)->Descricao, "x1");
  EXPECT_EQ(antes.Arquivo().size(), 11u);
  EXPECT_EQ(antes.Arquivo()[6], Row("Caf\xC3\xA9", "Windows-1252 code", "1"));
}

// Coupons of several request threads look codes up in one table as it is being read.
TEST_F(PdvIBPTaxFileTest, ConcurrentLookupsOfAFreshTable) {
  std::string text = std::string(kHeader) + "\n";
  std::vector<std::string> codes;
  for (int i = 0; i < 3000; ++i) {
    // i * 7919 stays below 90000000 while i < 3000, so each code is 10000000 + i * 7919, eight
    // digits long and distinct; for i = 1 it is 10007919.
    codes.push_back(std::to_string(10000000 + i * 7919 % 90000000));
    // Every 50th code, 60 in all, is preceded by a line of kind x, which is not a row.
    if (i % 50 == 0) text += codes.back() + ";;x;\"not a row\";1;0;0;0" + kTail + "\n";
    text += Row(codes.back(), "linha " + std::to_string(i), std::to_string(i % 30)) + "\n";
    // Every 7th code, 429 in all (i = 0, 7, ..., 2996), is followed by a second row with Ex 01.
    if (i % 7 == 0) text += codes.back() + ";01;0;\"ex\";1;0;0;0" + kTail + "\n";
  }
  const std::filesystem::path path = Write(text);
  TPdvIBPTax table;
  ASSERT_TRUE(table.AbrirTabela(path));
  constexpr size_t kThreads = 4;
  std::vector<std::vector<const TPdvIBPTaxRegistro*>> achados(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<const TPdvIBPTaxRegistro*>& meus = achados[t];
      meus.resize(codes.size() * 2);
      if (t == 1) {
        // 1 header + 3000 rows + 60 kind-x lines + 429 Ex rows, counted while the other threads
        // are still looking codes up.
        EXPECT_EQ(table.Arquivo().size(), 1 + codes.size() + 60 + 429);
      }
      for (size_t n = 0; n < codes.size(); ++n) {
        // Thread t starts at code t * 750 and wraps around, so the threads reach the rows in
        // different orders.
        const size_t i = (n + t * codes.size() / kThreads) % codes.size();  // each its own order
        meus[2 * i] = table.Localizar(codes[i], false);
        // The five middle digits, for example 00791 of 10007919, are looked up by containment;
        // whatever row they find must be the same in every thread.
        meus[2 * i + 1] = table.Localizar(codes[i].substr(2, 5), true);
        if (t == 0 && n == codes.size() / 2) {
          // 3000 + 429 rows, because the 60 kind-x lines are rejected.
          EXPECT_EQ(table.Itens().size(), codes.size() + 429);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    const TPdvIBPTaxRegistro* igual = achados[0][2 * i];
    ASSERT_NE(igual, nullptr);
    EXPECT_EQ(igual->NCM, codes[i]);
    EXPECT_EQ(igual->Excecao, "");  // the first row of the code, not the "ex" after it
    for (size_t t = 1; t < kThreads; ++t) {
      EXPECT_EQ(achados[t][2 * i], igual);
      EXPECT_EQ(achados[t][2 * i + 1], achados[0][2 * i + 1]);
    }
  }
}

// The two real tables, as published: every line read, the byte 0x85 decoded.
TEST(PdvIBPTaxRealTableTest, ReadsThePublishedTables) {
  struct Case {
    const char* file;
    size_t lines;
    const char* version;
    const char* code;
    double fed_nac;
    const char* description;
  };
  const Case cases[] = {
      {"ibpt/TabelaIBPTaxSP26.1.L.csv", 12163, "26.1.L", "10063021", 13.45,
       "Arroz semibranqueado,etc.n/parboilizado, polido,brunido"},
      {"ibpt/TabelaIBPTax_26.1.E.csv", 11391, "26.1.E", "03023500", 13.45,
       "Atuns azuis (thunnus thinnus (\xE2\x80\xA6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TARVIK_REQUIRE_DATA(c.file);
    TPdvIBPTax table;
    ASSERT_TRUE(table.AbrirTabela(testutil::data_dir() / c.file));
    EXPECT_EQ(table.Arquivo().size(), c.lines);
    // In both published tables, every line except the header is a row.
    EXPECT_EQ(table.Itens().size(), c.lines - 1);
    EXPECT_EQ(table.VersaoArquivo(), c.version);
    // A partial lookup of a full code must still find the row for that code.
    const TPdvIBPTaxRegistro* row = table.Localizar(c.code, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Descricao, c.description);
    EXPECT_DOUBLE_EQ(row->FederalNacional, c.fed_nac);
  }
}

}  // namespace
}  // namespace tarvik::ibpt
