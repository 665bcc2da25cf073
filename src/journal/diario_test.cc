/*
 * Exercises TDiario against real journal files in a temporary folder: an entry's life from Abrir
 * through GuardarResposta, Anotar, Registrar and the Quitar calls, across a reopening of the same
 * file. A second test drives the journal with a settable clock to check the entries' times, the
 * 180-day drop of closed entries on opening and when an owed mail falls due. Others open a file of
 * an earlier table layout, check UltimoCupom and the two kinds of entries, and check that a
 * damaged or unopenable file leaves the journal unavailable until the file can be opened.
 */
#include "journal/diario.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "testutil/paths.h"

namespace tarvik::journal {
namespace {

using E = EstadoEmissao;

TEST(DiarioTest, AnEntryLivesFromTheCommandToTheRecordedRow) {
  testutil::TempDir dir;
  // The folder does not exist yet and its name and the file's carry a space and non-ASCII letters,
  // so opening has to create the folder and handle such a path.
  const std::filesystem::path arquivo = dir / "pasta com espaço" / "diário.db";
  {
    TDiario diario(arquivo);
    ASSERT_TRUE(diario.Disponivel()) << diario.Problema();
    const int64_t a = diario.Abrir(701, "1", 123456, "<CFe/>");
    const int64_t b = diario.Abrir(702, "2", 654321, "<CFe>2</CFe>");
    // NaoEmitida closes b at once, which is why only a is still pending below.
    diario.GuardarResposta(b, "654321|06010|1408|Recusada||", E::NaoEmitida);
    ASSERT_EQ(diario.Pendentes().size(), 1u);
    EXPECT_EQ(diario.PendenteDaVenda(702), std::nullopt);
    const TEmissao aberta = *diario.PendenteDaVenda(701);
    EXPECT_EQ(aberta.Id, a);
    EXPECT_EQ(aberta.Empresa, "1");
    EXPECT_EQ(aberta.Sessao, 123456);
    EXPECT_EQ(aberta.Estado, E::Aberta);
    // The hexadecimal SHA-256 of "<CFe/>", the sale XML given to Abrir for entry a.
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

  // c stays open, so the list puts 701 and 703 (open, oldest first) ahead of the closed 702.
  const int64_t c = diario.Abrir(703, "1", 5, "x");
  // Open entries first (oldest first), then the closed ones, newest first.
  std::vector<TEmissao> lista = diario.Listar(10);
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_EQ(lista[0].Codmov, 701);
  EXPECT_EQ(lista[1].Codmov, 703);
  EXPECT_EQ(lista[2].Codmov, 702);
  // The limit cuts the same ordering, leaving only the oldest open entry.
  EXPECT_EQ(diario.Listar(1).size(), 1u);

  // What the device said it issued is not undone by a weaker answer or a close.
  diario.GuardarResposta(emitida->Id, "", E::Aberta);
  // Neither a NaoEmitida answer nor the Fechar below may move an Emitida entry, so the earlier
  // answer must survive all three calls.
  diario.GuardarResposta(emitida->Id, "123456|11003|Sessão não existe||", E::NaoEmitida);
  diario.Fechar(emitida->Id, E::NaoEmitida);
  EXPECT_EQ(diario.PendenteDaVenda(701)->Estado, E::Emitida);
  EXPECT_EQ(diario.PendenteDaVenda(701)->Resposta, "123456|06000|0000|Emitido||");

  // Registrar clears the note left by Anotar, which the checks below rely on.
  diario.Registrar(emitida->Id, true, true);
  diario.Fechar(c, E::NaoEmitida);
  EXPECT_TRUE(diario.Pendentes().empty());
  lista = diario.Listar(10);
  ASSERT_EQ(lista.size(), 3u);
  // A recorded coupon keeps its answer (a reset row gets it back) and what it still
  // owes the customer; its closing clears the note.
  const TEmissao& registrada = lista[2];  // 703, 702, 701
  EXPECT_EQ(registrada.Codmov, 701);
  EXPECT_EQ(registrada.Estado, E::Registrada);
  EXPECT_EQ(registrada.Resposta, "123456|06000|0000|Emitido||");
  EXPECT_EQ(registrada.Chave, "3512");
  EXPECT_EQ(registrada.Observacao, "");
  EXPECT_TRUE(registrada.DeveEmail);
  EXPECT_TRUE(registrada.DeveImpressao);
  EXPECT_EQ(diario.RegistradaDaVenda(701)->Id, emitida->Id);
  EXPECT_EQ(diario.RegistradaDaVenda(703), std::nullopt);

  // An owed mail is left to the background only once its entry has rested.
  EXPECT_TRUE(diario.EmailsDevidos(std::chrono::seconds(60)).empty());
  // With a zero interval the entry counts as rested at once, so its owed mail is due.
  ASSERT_EQ(diario.EmailsDevidos(std::chrono::seconds(0)).size(), 1u);
  diario.QuitarEmail(emitida->Id);
  diario.QuitarImpressao(emitida->Id);
  // Once the mail is settled the entry no longer appears, even with a zero interval.
  EXPECT_TRUE(diario.EmailsDevidos(std::chrono::seconds(0)).empty());
  EXPECT_FALSE(diario.Entrada(emitida->Id)->DeveImpressao);

  // Support's close keeps its reason.
  const int64_t d = diario.Abrir(704, "1", 6, "x");
  diario.GuardarResposta(d, "6|06000|0000|Emitido||", E::Emitida, "3599");
  diario.Fechar(d, E::Encerrada, "Encerrada pelo suporte: cupom cancelado");
  EXPECT_EQ(diario.Entrada(d)->Estado, E::Encerrada);
  EXPECT_EQ(diario.Entrada(d)->Observacao, "Encerrada pelo suporte: cupom cancelado");
  // An id that was never created gives no entry rather than raising.
  EXPECT_EQ(diario.Entrada(999), std::nullopt);
}

TEST(DiarioTest, ItsClockDatesEntriesKeepsClosedOnesHalfAYearAndDuesOwedMails) {
  testutil::TempDir dir;
  // The clock is a variable captured by reference, so moving agora moves the journal's time
  // between calls.
  base::TDateTime agora = base::EncodeDate(2026, 6, 1) + base::EncodeTime(12, 0, 0);
  auto relogio = [&] { return agora; };
  int64_t fechada = 0, aberta = 0, devida = 0;
  {
    TDiario diario(dir / "TarvikDiario.db", relogio);
    fechada = diario.Abrir(901, "1", 1, "x");
    diario.Fechar(fechada, E::NaoEmitida);
    aberta = diario.Abrir(902, "1", 2, "x");
    devida = diario.Abrir(903, "1", 3, "x");
    diario.Registrar(devida, true, false);
    EXPECT_EQ(diario.Entrada(aberta)->Criada, "2026-06-01 12:00:00");
    // Owed mails wait for their entry to rest, and for a day at most.
    EXPECT_TRUE(diario.EmailsDevidos(std::chrono::minutes(10)).empty());
    // TDateTime counts days, so this adds 11 minutes, one more than the 10-minute rest, and the
    // owed mail becomes due.
    agora += 11.0 / (24 * 60);
    EXPECT_EQ(diario.EmailsDevidos(std::chrono::minutes(10)).size(), 1u);
    // A further day leaves the entry outside the last day's window, so the owed mail is no longer
    // offered.
    agora += 1;
    EXPECT_TRUE(diario.EmailsDevidos(std::chrono::minutes(10)).empty());
  }
  // After 180 more days the closed entries are past the age that opening drops; the recorded entry
  // owing mail is closed too and goes, while the open one stays.
  agora += 180;  // a journal opened half a year later keeps only what is still open
  TDiario diario(dir / "TarvikDiario.db", relogio);
  ASSERT_TRUE(diario.Disponivel()) << diario.Problema();
  EXPECT_EQ(diario.Entrada(fechada), std::nullopt);
  EXPECT_EQ(diario.Entrada(devida), std::nullopt);
  EXPECT_TRUE(diario.Entrada(aberta).has_value());
}

// The table lacks the columns the current layout uses (kind, model, owed mail and print), so
// opening must add them while keeping the existing row readable.
TEST(DiarioTest, AJournalOfTheEarlierLayoutIsReadAndExtended) {
  testutil::TempDir dir;
  const std::filesystem::path arquivo = dir / "TarvikDiario.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE emissoes (id INTEGER PRIMARY KEY, codmov INTEGER NOT NULL,"
                     " empresa TEXT NOT NULL, sessao INTEGER NOT NULL, resumo TEXT NOT NULL,"
                     " criada TEXT NOT NULL, estado TEXT NOT NULL,"
                     " resposta TEXT NOT NULL DEFAULT '', chave TEXT NOT NULL DEFAULT '',"
                     " alterada TEXT NOT NULL, observacao TEXT NOT NULL DEFAULT '');"
                     "INSERT INTO emissoes VALUES (1, 801, '1', 42, 'x', '2026-12-01 10:00:00',"
                     " 'aberta', '', '', '2026-12-01 10:00:00', '');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  TDiario diario(arquivo);
  ASSERT_TRUE(diario.Disponivel()) << diario.Problema();
  ASSERT_EQ(diario.PendenteDaVenda(801)->Sessao, 42);
  // A row from before the kind column existed reads as a sale.
  EXPECT_EQ(diario.PendenteDaVenda(801)->Tipo, TipoEmissao::Venda);
  // Writes an owed-mail flag into a column the old file lacked, proving it was added.
  diario.Registrar(1, true, false);
  EXPECT_TRUE(diario.Entrada(1)->DeveEmail);
  const int64_t canc = diario.Abrir(801, "1", 43, "<CFeCanc/>", TipoEmissao::Cancelamento);
  EXPECT_EQ(diario.Entrada(canc)->Tipo, TipoEmissao::Cancelamento);
}

// The device's last coupon is a sale's or a cancellation's; a cancellation is no sale's
// record.
TEST(DiarioTest, TheLastCouponAndTheKindsOfEntries) {
  testutil::TempDir dir;
  TDiario diario(dir / "TarvikDiario.db");
  EXPECT_FALSE(diario.UltimoCupom());
  const int64_t venda = diario.Abrir(901, "1", 1, "<CFe/>");
  diario.GuardarResposta(venda, "1|06000|...", EstadoEmissao::Emitida, "111");
  EXPECT_EQ(diario.UltimoCupom()->Chave, "111");
  diario.Registrar(venda, false, false);
  const int64_t recusada = diario.Abrir(902, "1", 2, "<CFe/>");
  diario.GuardarResposta(recusada, "2|06010|...", EstadoEmissao::NaoEmitida);
  EXPECT_EQ(diario.UltimoCupom()->Id, venda);
  const int64_t canc = diario.Abrir(901, "1", 3, "<CFeCanc/>", TipoEmissao::Cancelamento);
  EXPECT_EQ(diario.UltimoCupom()->Id, venda);  // open, not known to be issued
  diario.GuardarResposta(canc, "3|07000|...", EstadoEmissao::Emitida, "222");
  diario.Registrar(canc, false, true);
  EXPECT_EQ(diario.UltimoCupom()->Chave, "222");
  // The recorded cancellation of 901 is not its sale's record; the sale entry still is.
  EXPECT_EQ(diario.RegistradaDaVenda(901)->Id, venda);
  EXPECT_STREQ(NomeTipo(diario.Entrada(canc)->Tipo), "cancelamento");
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
  // Eight kilobytes of text make a file SQLite refuses as not a database.
  testutil::write_file(dir / "danificado.db", std::string(8192, 'x'));
  // A plain file where the journal's folder should be makes the path impossible to create.
  testutil::write_file(dir / "arquivo", "um arquivo");
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TDiario diario(caso.arquivo);
    EXPECT_FALSE(diario.Disponivel());
    EXPECT_NE(diario.Problema().find(caso.problema), std::string::npos) << diario.Problema();
    // The problem also names the file, so a report shows which journal failed.
    EXPECT_NE(diario.Problema().find(caso.arquivo.string()), std::string::npos);
    // With the journal unavailable, opening an entry raises rather than letting a sale be sent
    // unjournalled.
    EXPECT_THROW(diario.Abrir(1, "1", 1, "x"), EDiario);
  }
  // Once the file is mended, the journal is available again without a restart.
  TDiario diario(dir / "danificado.db");
  // With the damaged file gone, Disponivel's retry creates a new journal and clears the problem.
  std::filesystem::remove(dir / "danificado.db");
  EXPECT_TRUE(diario.Disponivel()) << diario.Problema();
  EXPECT_EQ(diario.Problema(), "");
  EXPECT_NO_THROW(diario.Abrir(1, "1", 1, "x"));
}

}  // namespace
}  // namespace tarvik::journal
