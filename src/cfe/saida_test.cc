// The writer's output text: growth past its reserve and chunks, and the edits the
// group path makes.
#include "cfe/saida.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::cfe {
namespace {

TEST(TSaida, GrowsPastItsReserveKeepingEveryPiece) {
  // Pieces of every copy size, 3 000 of them (about 30 kB): past the reserve and past
  // many chunks, as a coupon of a few hundred items is.
  TSaida saida;
  saida.Reservar(100);
  std::string esperado;
  for (int i = 0; i < 3000; ++i) {
    std::string peca(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
    saida.Acrescentar(peca);
    saida.Acrescentar('|');
    esperado += peca + '|';
  }
  EXPECT_EQ(saida.Texto(), esperado);
  EXPECT_EQ(saida.Extrair(), esperado);
  EXPECT_EQ(saida.Texto(), "");
  saida.Acrescentar("de novo");  // usable after its text was taken
  EXPECT_EQ(saida.Texto(), "de novo");
}

TEST(TSaida, TruncatesAndTakesOutAPiece) {
  TSaida saida;
  saida.Acrescentar("<CFe><det nItem=\"1\"><prod>");
  saida.Apagar(0, 5);
  EXPECT_EQ(saida.Texto(), "<det nItem=\"1\"><prod>");
  saida.Truncar(15);
  EXPECT_EQ(saida.Texto(), "<det nItem=\"1\">");
  saida.Acrescentar("<imposto>");
  EXPECT_EQ(saida.Texto(), "<det nItem=\"1\"><imposto>");
  saida.Limpar();
  EXPECT_EQ(saida.Texto(), "");
}

}  // namespace
}  // namespace tarvik::cfe
