// The NFC-e number sequence the journal keeps per série.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "journal/diario.h"
#include "testutil/paths.h"

namespace tarvik::journal {
namespace {

// The test expects ProximoNumeroNfce(série, first) to start a série at the first number given, to
// hand each number out once, and NumeroNfcePrevisto to report that next number without consuming
// it.
TEST(NumeracaoNfce, PerSerieFromTheFirstNumberNeverGivenTwice) {
  testutil::TempDir dir;
  const auto arquivo = dir / "diário.db";
  {
    TDiario diario(arquivo);
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 100), 100);
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 100), 100);  // looking takes nothing
    EXPECT_EQ(diario.ProximoNumeroNfce(1, 100), 100);
    EXPECT_EQ(diario.ProximoNumeroNfce(1, 100), 101);
    EXPECT_EQ(diario.ProximoNumeroNfce(2, 1), 1);
    // Série 2 has a sequence of its own, so série 1's next is still 102 after 100 and 101 were
    // taken.
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 100), 102);
  }
  TDiario diario(arquivo);  // what was given survives the process
  // Reopening the same file continues at 102, so what was taken must already be stored when the
  // first TDiario is destroyed.
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 100), 102);
  // A lower first number never goes back; a higher one skips forward.
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 103);
  // With 103 taken, a first number of 500 is ahead of the sequence, so 500 is predicted and then
  // given.
  EXPECT_EQ(diario.NumeroNfcePrevisto(1, 500), 500);
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 500), 500);
  // Once 500 is given, a first number of 1 no longer matters: the série continues at 501.
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 501);
  // Série 2 resumes at 2 after the reopen, just as série 1 did.
  EXPECT_EQ(diario.ProximoNumeroNfce(2, 1), 2);
}

// Four threads, each with its own TDiario on one file, take 25 numbers each from série 1, and
// together they must receive exactly 1 to 100.
TEST(NumeracaoNfce, ConnectionsAtOnceGetDistinctNumbers) {
  testutil::TempDir dir;
  const auto arquivo = dir / "diario.db";
  constexpr int kThreads = 4, kCada = 25;
  std::vector<std::vector<int>> obtidos(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        TDiario diario(arquivo);  // a connection of its own, as another process has
        for (int i = 0; i < kCada; ++i) obtidos[t].push_back(diario.ProximoNumeroNfce(1, 1));
      });
    for (auto& th : threads) th.join();
  }
  std::set<int> todos;
  for (const auto& v : obtidos) todos.insert(v.begin(), v.end());
  // The set holds 100 values only when no number was given to two connections.
  EXPECT_EQ(todos.size(), static_cast<size_t>(kThreads * kCada));
  EXPECT_EQ(*todos.begin(), 1);
  // There are 100 distinct values and the lowest is 1, so a highest of 100 shows that the sequence
  // has no gap.
  EXPECT_EQ(*todos.rbegin(), kThreads * kCada);
}

// Numbers given back with DevolverNumeroNfce are handed out again, the lowest first, before the
// sequence resumes.
TEST(NumeracaoNfce, ANumberGivenBackIsGivenAgainFirstOnce) {
  testutil::TempDir dir;
  TDiario diario(dir / "diario.db");
  for (int esperado = 1; esperado <= 4; ++esperado)
    EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), esperado);
  diario.DevolverNumeroNfce(1, 3);
  diario.DevolverNumeroNfce(1, 2);
  diario.DevolverNumeroNfce(1, 2);  // twice: still once
  // Although 3 was given back first, the prediction is 2, the lowest number given back.
  EXPECT_EQ(diario.NumeroNfcePrevisto(1, 1), 2);
  EXPECT_EQ(diario.NumeroNfcePrevisto(2, 1), 1);  // another série's are its own
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 2);
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 3);
  // 2 and 3 are each reused once; 4 was never given back, so the sequence resumes at 5.
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 5);
}

TEST(NumeracaoNfce, AnOfflineNoteIsBornIssuedAndWaitsForTransmission) {
  testutil::TempDir dir;
  TDiario diario(dir / "diario.db");
  const std::string chave(44, '9');
  // The braced values end up in the entry as Sessao, Chave and Documento; the last flag marks the
  // note as offline.
  const int64_t normal = diario.AbrirNfce(10, "65", {7, std::string(44, '1'), "<NFe/>", false});
  const int64_t offline = diario.AbrirNfce(10, "65", {8, chave, "<NFe>9</NFe>", true});
  EXPECT_EQ(diario.Entrada(normal)->Estado, EstadoEmissao::Aberta);
  const TEmissao e = *diario.Entrada(offline);
  EXPECT_EQ(e.Estado, EstadoEmissao::Emitida);
  EXPECT_EQ(e.Modelo, 65);
  EXPECT_EQ(e.Sessao, 8);
  EXPECT_EQ(e.Chave, chave);
  EXPECT_EQ(e.Documento, "<NFe>9</NFe>");
  EXPECT_EQ(e.Transmissao, TransmissaoNfce::Pendente);
  // The key is found only under the same first argument given to AbrirNfce: 10 finds the entry,
  // and 11 finds nothing.
  EXPECT_EQ(diario.NfceDaChave(10, chave)->Id, offline);
  EXPECT_FALSE(diario.NfceDaChave(11, chave));
  // A coupon of the device's is not an NFC-e's: the device's last coupon ignores them.
  EXPECT_FALSE(diario.UltimoCupom());

  diario.Registrar(offline, false, true);
  // After Registrar the offline entry is still listed as pending transmission.
  ASSERT_EQ(diario.Transmissoes(TransmissaoNfce::Pendente).size(), 1u);
  diario.DefinirTransmissao(offline, TransmissaoNfce::Autorizada, "<nfeProc/>", "");
  EXPECT_TRUE(diario.Transmissoes(TransmissaoNfce::Pendente).empty());
  EXPECT_EQ(diario.Entrada(offline)->Resposta, "<nfeProc/>");
  // This call passes an empty response and an observation; the stored response stays and the
  // observation is recorded.
  diario.DefinirTransmissao(offline, TransmissaoNfce::Rejeitada, "", "cStat 225");
  EXPECT_EQ(diario.Entrada(offline)->Resposta, "<nfeProc/>");  // kept
  EXPECT_EQ(diario.Transmissoes(TransmissaoNfce::Rejeitada).front().Observacao, "cStat 225");
}

// 999999999 is the highest number: once it is given, each further request on that série throws
// EDiario, while série 3 is unaffected.
TEST(NumeracaoNfce, TheLastNumberIsTheLast) {
  testutil::TempDir dir;
  TDiario diario(dir / "diario.db");
  EXPECT_EQ(diario.ProximoNumeroNfce(1, 999999999), 999999999);
  EXPECT_THROW(diario.ProximoNumeroNfce(1, 1), EDiario);
  EXPECT_THROW(diario.ProximoNumeroNfce(1, 1), EDiario);
  EXPECT_EQ(diario.ProximoNumeroNfce(3, 7), 7);
}

// AvancarNumeracaoNfce(série, n) raises the série's next number to n without taking a number, and
// it never lowers it.
TEST(NumeracaoNfce, AdvancingSkipsVoidedNumbersAndNeverGoesBack) {
  testutil::TempDir dir;
  const auto arquivo = dir / "diario.db";
  {
    TDiario diario(arquivo);
    diario.AvancarNumeracaoNfce(1, 51);  // 1..50 voided before any issue
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 1), 51);
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 51), 51);  // advancing takes no number
    EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 51);
    diario.AvancarNumeracaoNfce(1, 40);  // behind the sequence: nothing changes
    EXPECT_EQ(diario.ProximoNumeroNfce(1, 1), 52);
    diario.AvancarNumeracaoNfce(1, 53);  // the very next number: nothing skipped
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 1), 53);
    diario.AvancarNumeracaoNfce(2, 8);
    EXPECT_EQ(diario.NumeroNfcePrevisto(1, 1), 53);  // another série keeps its own
  }
  TDiario diario(arquivo);  // committed
  // Série 2 was advanced to 8 before the reopen, so the advance was stored; a first number of 5,
  // behind 9, is then ignored.
  EXPECT_EQ(diario.ProximoNumeroNfce(2, 1), 8);
  EXPECT_EQ(diario.ProximoNumeroNfce(2, 5), 9);
  // Advancing to one past 999999999 leaves no number in the série, so the next request throws.
  diario.AvancarNumeracaoNfce(1, 1000000000);  // up to the last number voided
  EXPECT_THROW(diario.ProximoNumeroNfce(1, 1), EDiario);
}

}  // namespace
}  // namespace tarvik::journal
