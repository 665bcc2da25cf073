#include "journal/diario.h"

#include <gtest/gtest.h>

#include "testutil/paths.h"

namespace tarvik::journal {
namespace {

using E = EstadoEmissao;

TEST(DiarioTest, AnEntryLivesFromTheCommandToTheRecordedRow) {
  testutil::TempDir dir;
  const std::filesystem::path arquivo = dir / "pasta com espaço" / "diário.db";
  {
    TDiario diario(arquivo);
    ASSERT_TRUE(diario.Disponivel()) << diario.Problema();
    const int64_t a = diario.Abrir(701, "1", 123456, "<CFe/>");
    const int64_t b = diario.Abrir(702, "2", 654321, "<CFe>2</CFe>");
    diario.GuardarResposta(b, "654321|06010|1408|Recusada||", E::NaoEmitida);
    ASSERT_EQ(diario.Pendentes().size(), 1u);
    EXPECT_EQ(diario.PendenteDaVenda(702), std::nullopt);
    const TEmissao aberta = *diario.PendenteDaVenda(701);
    EXPECT_EQ(aberta.Id, a);
    EXPECT_EQ(aberta.Empresa, "1");
    EXPECT_EQ(aberta.Sessao, 123456);
    EXPECT_EQ(aberta.Estado, E::Aberta);
    EXPECT_EQ(aberta.Resumo, "83130302bb1dd6e5b0d0edf01581cd755933ab46d3abe2a4eae4eec62e3954f3");
    diario.GuardarResposta(a, "123456|06000|0000|Emitido||", E::Emitida, "3512");
    diario.Anotar(a, "banco fora do ar");
  }
  // What was committed is there for the next process.
  TDiario diario(arquivo);
  std::optional<TEmissao> emitida = diario.PendenteDaVenda(701);
  ASSERT_TRUE(emitida);
  EXPECT_EQ(emitida->Estado, E::Emitida);
  EXPECT_EQ(emitida->Resposta, "123456|06000|0000|Emitido||");
  EXPECT_EQ(emitida->Chave, "3512");
  EXPECT_EQ(emitida->Observacao, "banco fora do ar");

  const int64_t c = diario.Abrir(703, "1", 5, "x");
  // Open entries first (oldest first), then the closed ones, newest first.
  std::vector<TEmissao> lista = diario.Listar(10);
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_EQ(lista[0].Codmov, 701);
  EXPECT_EQ(lista[1].Codmov, 703);
  EXPECT_EQ(lista[2].Codmov, 702);
  EXPECT_EQ(diario.Listar(1).size(), 1u);

  diario.Fechar(emitida->Id, E::Registrada);
  diario.Fechar(c, E::NaoEmitida);
  EXPECT_TRUE(diario.Pendentes().empty());
  lista = diario.Listar(10);
  ASSERT_EQ(lista.size(), 3u);
  // A recorded coupon lives in its row and file; its closing clears the note.
  const TEmissao& registrada = lista[2];  // 703, 702, 701
  EXPECT_EQ(registrada.Codmov, 701);
  EXPECT_EQ(registrada.Estado, E::Registrada);
  EXPECT_EQ(registrada.Resposta, "");
  EXPECT_EQ(registrada.Chave, "3512");
  EXPECT_EQ(registrada.Observacao, "");
}

TEST(DiarioTest, ADamagedOrUnwritableJournalIsUnavailableAndSaysWhy) {
  testutil::TempDir dir;
  struct Caso {
    const char* nome;
    std::filesystem::path arquivo;
    const char* problema;
  } casos[] = {
      {"not a database", dir / "danificado.db", "file is not a database"},
      // A folder that cannot exist (a file is in the way): holds even for root.
      {"unwritable place", dir / "arquivo" / "diario.db", "não pode ser aberto"},
  };
  testutil::write_file(dir / "danificado.db", std::string(8192, 'x'));
  testutil::write_file(dir / "arquivo", "um arquivo");
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TDiario diario(caso.arquivo);
    EXPECT_FALSE(diario.Disponivel());
    EXPECT_NE(diario.Problema().find(caso.problema), std::string::npos) << diario.Problema();
    EXPECT_NE(diario.Problema().find(caso.arquivo.string()), std::string::npos);
    EXPECT_THROW(diario.Abrir(1, "1", 1, "x"), EDiario);
  }
  // Once the file is mended, the journal is available again without a restart.
  TDiario diario(dir / "danificado.db");
  std::filesystem::remove(dir / "danificado.db");
  EXPECT_TRUE(diario.Disponivel()) << diario.Problema();
  EXPECT_EQ(diario.Problema(), "");
  EXPECT_NO_THROW(diario.Abrir(1, "1", 1, "x"));
}

}  // namespace
}  // namespace tarvik::journal
