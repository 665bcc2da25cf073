/*
 * Checks the answer parsing against a table of answer shapes. It also checks that splitting keeps
 * empty and untrimmed fields. Before each case an answer with every value set is parsed, so a
 * value the next parse fails to reset shows up as a failure.
 */
#include "sat/resposta.h"

#include <gtest/gtest.h>

namespace tarvik::sat {
namespace {

// One expected parse: the raw answer, its field count and each value picked out.
struct Case {
  const char* answer;
  size_t fields;
  int numeroSessao, codigoDeRetorno, codigoDeErro;
  const char* mensagemRetorno;  // nullptr: the whole answer
  int codigoSEFAZ;
  const char* mensagemSEFAZ;
};

// "12345" has five digits, so it is no error code. It becomes the return message, and "msg" is
// read as SEFAZ code 0. "99999999999" overflows int and reads as 0. "1|2|" has only three fields,
// so the whole answer is the message.
const Case kCases[] = {
    {"", 0, 0, 0, 0, "", 0, ""},
    {"Erro ao abrir a porta USB", 1, 0, 0, 0, nullptr, 0, ""},
    {"123|06098|SAT em processamento", 3, 123, 6098, 0, nullptr, 0, ""},
    {"123|08000| SAT em operação |  |", 5, 123, 8000, 0, "SAT em operação", 0, ""},
    {"7|06010|1999|  Erro não identificado |0000|", 6, 7, 6010, 1999, "Erro não identificado", 0, ""},
    {"7|06010| 1455 |Assinatura|0000|", 6, 7, 6010, 1455, "Assinatura", 0, ""},
    {"7|06000|12345|msg|5|sefaz", 6, 7, 6000, 0, "12345", 0, "5"},
    {"7|06000|0000|Emitido|002| Aviso da SEFAZ |QmFzZTY0", 7, 7, 6000, 0, "Emitido", 2, "Aviso da SEFAZ"},
    {"005877|08098|0000|SAT em processamento. Tente novamente.||", 6, 5877, 8098, 0,
     "SAT em processamento. Tente novamente.", 0, ""},
    {"abc|x6000|12a4|m|n|o", 6, 0, 0, 0, "12a4", 0, "n"},
    {"1|2|", 3, 1, 2, 0, nullptr, 0, ""},
    {"-5|+10000|12|a|b", 5, -5, 10000, 0, "12", 0, "b"},
    {"99999999999|10000|m|c|s", 5, 0, 10000, 0, "m", 0, "s"},
};

TEST(TPdvSATRespostaTest, ParsesEveryShape) {
  TPdvSATResposta resposta;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    // Every field is set here, so any value that the next parse leaves behind fails the checks.
    resposta.SetRetornoStr("1|06000|1234|stale|9|stale");
    resposta.SetRetornoStr(c.answer);
    EXPECT_EQ(resposta.RetornoStr(), c.answer);
    EXPECT_EQ(resposta.RetornoLst().size(), c.fields);
    EXPECT_EQ(resposta.numeroSessao(), c.numeroSessao);
    EXPECT_EQ(resposta.codigoDeRetorno(), c.codigoDeRetorno);
    EXPECT_EQ(resposta.codigoDeErro(), c.codigoDeErro);
    EXPECT_EQ(resposta.mensagemRetorno(), c.mensagemRetorno ? c.mensagemRetorno : c.answer);
    EXPECT_EQ(resposta.codigoSEFAZ(), c.codigoSEFAZ);
    EXPECT_EQ(resposta.mensagemSEFAZ(), c.mensagemSEFAZ);
  }
}

TEST(TPdvSATRespostaTest, SplitIsStrict) {
  TPdvSATResposta resposta;
  // Leading, doubled and trailing bars each give an empty field. The trailing space of "b " stays,
  // since splitting does no trimming.
  resposta.SetRetornoStr("|a||b |");
  EXPECT_EQ(resposta.RetornoLst(), (std::vector<std::string>{"", "a", "", "b ", ""}));
  // Clear empties both the field list and the raw answer.
  resposta.Clear();
  EXPECT_TRUE(resposta.RetornoLst().empty());
  EXPECT_EQ(resposta.RetornoStr(), "");
}

}  // namespace
}  // namespace tarvik::sat
