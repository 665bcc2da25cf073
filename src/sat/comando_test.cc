/*
 * Tests the command table of comandos.h as comando.h exposes it. The static_asserts check at
 * compile time which caller types ArgumentosDe accepts for a command. The runtime tests check the
 * row order, that the session number comes first, which command has the sales time limit, and that
 * Combinam matches arguments at run time.
 */
#include "sat/comando.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::sat {
namespace {

// What a typed call accepts, checked when this file compiles.
static_assert(ArgumentosDe<Comando::ConsultarSAT, int>);
static_assert(!ArgumentosDe<Comando::ConsultarSAT, std::string>);
// bool is excluded on purpose, even though it is an integral type.
static_assert(!ArgumentosDe<Comando::ConsultarSAT, bool>);
// char[4] counts as a text because it converts to string_view, as a three-letter string literal
// would.
static_assert(ArgumentosDe<Comando::EnviarDadosVenda, int, std::string, char[4]>);
static_assert(!ArgumentosDe<Comando::EnviarDadosVenda, int, std::string>);
// The third parameter is int, and std::string is not integral.
static_assert(!ArgumentosDe<Comando::ConsultarNumeroSessao, int, std::string, std::string>);

TEST(ComandoTest, RowsInLoadOrderWithTheSessionFirst) {
  ASSERT_EQ(kNumeroComandos, 16u);
  // The name starts out empty and so sorts before any real name.
  std::string anterior;
  bool opcionais = false;
  for (const DescricaoComando& d : kComandos) {
    SCOPED_TRACE(d.nome);
    ASSERT_FALSE(d.argumentos.empty());
    EXPECT_EQ(d.argumentos[0], TipoArgumento::Inteiro);
    if (d.presenca == Presenca::Opcional) opcionais = true;
    // Once an optional row has appeared, every later row must be optional too.
    EXPECT_EQ(d.presenca == Presenca::Opcional, opcionais) << "optional rows come last";
    if (!opcionais) {
      // Strict order also rejects a repeated name among the required rows.
      EXPECT_LT(anterior, d.nome) << "required rows by name";
    }
    anterior = d.nome;
  }
  EXPECT_STREQ(Descricao(Comando::ConsultarUltimaSessaoFiscal).nome, "ConsultarUltimaSessaoFiscal");
  // Five is the argument count of AtivarSAT and TrocarCodigoDeAtivacao.
  EXPECT_EQ(kMaximoArgumentos, 5u);
}

TEST(ComandoTest, OnlyTheSaleHasTheSalesLimit) {
  for (const DescricaoComando& d : kComandos)
    EXPECT_EQ(d.prazo == Prazo::TempoLimiteVenda, std::string(d.nome) == "EnviarDadosVenda")
        << d.nome;
}

TEST(ComandoTest, ArgumentsMatchTheirRow) {
  // Integer, text, integer: exactly the row of ConsultarNumeroSessao.
  const Argumento certos[] = {int32_t{1}, std::string_view("cod"), int32_t{2}};
  EXPECT_TRUE(Combinam(Comando::ConsultarNumeroSessao, certos));
  EXPECT_FALSE(Combinam(Comando::ConsultarNumeroSessao, Argumentos(certos).first(2)));
  // EnviarDadosVenda expects a text in third place, and ConsultarSAT takes just one argument.
  EXPECT_FALSE(Combinam(Comando::EnviarDadosVenda, certos));
  EXPECT_FALSE(Combinam(Comando::ConsultarSAT, certos));
}

}  // namespace
}  // namespace tarvik::sat
