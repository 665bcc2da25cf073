// The library exports every command of the service's table.
#include <gtest/gtest.h>

#include "emulator_fixture.h"
#include "sat/comando.h"

namespace satemu::test {
namespace {

TEST(Exports, EveryCommandOfTheServiceTable) {
  Library library;
  for (const tarvik::sat::DescricaoComando& comando : tarvik::sat::kComandos)
    EXPECT_NE(library.Symbol(comando.nome), nullptr) << comando.nome;
}

}  // namespace
}  // namespace satemu::test
