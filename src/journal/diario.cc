/*
 * Keeps the emission journal in a SQLite file: one row per coupon or NFC-e in emissoes, whose
 * estado moves from aberta or emitida to registrada, nao_emitida or encerrada, plus per-series
 * NFC-e numbering and the numbers given back for reuse. The public reads and writes lock trava_
 * themselves or through Inserir, Gravar or Primeira, then run Conectar, Executar, Duravel and
 * Consultar, which take no lock and rely on it being held. A failed statement goes through Falhar,
 * which records the message for Problema, closes the connection and throws EDiario. The next call
 * reopens the file through Conectar, which also migrates older schemas and prunes old closed
 * entries.
 */
#include "journal/diario.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "base/date_time.h"
#include "base/text.h"
#include "platform/sha256.h"

namespace tarvik::journal {
namespace {

// IF NOT EXISTS makes this a no-op on an existing journal, which Conectar first brings up to these
// seventeen columns; the partial index covers only aberta and emitida rows, the ones kPendente
// selects.
constexpr char kEsquema[] =
    "CREATE TABLE IF NOT EXISTS emissoes ("
    " id INTEGER PRIMARY KEY,"
    " codmov INTEGER NOT NULL,"
    " empresa TEXT NOT NULL,"
    " sessao INTEGER NOT NULL,"
    " resumo TEXT NOT NULL,"
    " criada TEXT NOT NULL,"
    " estado TEXT NOT NULL,"
    " resposta TEXT NOT NULL DEFAULT '',"
    " chave TEXT NOT NULL DEFAULT '',"
    " alterada TEXT NOT NULL,"
    " observacao TEXT NOT NULL DEFAULT '',"
    " deve_email INTEGER NOT NULL DEFAULT 0,"
    " deve_impressao INTEGER NOT NULL DEFAULT 0,"
    " tipo TEXT NOT NULL DEFAULT 'venda',"
    " modelo INTEGER NOT NULL DEFAULT 59,"
    " documento TEXT NOT NULL DEFAULT '',"
    " transmissao TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS emissoes_pendentes ON emissoes(estado)"
    " WHERE estado IN ('aberta', 'emitida');"
    "CREATE INDEX IF NOT EXISTS emissoes_venda ON emissoes(codmov);"
    "CREATE TABLE IF NOT EXISTS numeracao_nfce ("
    " serie INTEGER PRIMARY KEY,"
    " ultimo INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS numeros_nfce_livres ("
    " serie INTEGER NOT NULL,"
    " numero INTEGER NOT NULL,"
    " PRIMARY KEY (serie, numero));";

// Highest NFC-e number a series may reach; ProximoNumeroNfce stops advancing a series once ultimo
// reaches it.
constexpr int kMaiorNumeroNfce = 999999999;

// Closed entries are kept half a year, for support; a note still to be transmitted stays.
constexpr char kPoda[] =
    "DELETE FROM emissoes WHERE estado IN ('registrada', 'nao_emitida', 'encerrada')"
    " AND transmissao <> 'pendente' AND alterada < ?";
// Retention in days; Momento(kDiasGuardadas * kSegundosPorDia) turns 180 * 86400 seconds back into
// the cut-off time stamp for kPoda.
constexpr double kDiasGuardadas = 180;
constexpr double kSegundosPorDia = 86400;

// Columns that journals written by older versions lack, in the order they came: a
// journal of N columns lacks those from N - kColunasIniciais on.
constexpr int kColunasIniciais = 11;
constexpr const char* kColunasNovas[] = {
    "ALTER TABLE emissoes ADD COLUMN deve_email INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE emissoes ADD COLUMN deve_impressao INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE emissoes ADD COLUMN tipo TEXT NOT NULL DEFAULT 'venda'",
    "ALTER TABLE emissoes ADD COLUMN modelo INTEGER NOT NULL DEFAULT 59",
    "ALTER TABLE emissoes ADD COLUMN documento TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE emissoes ADD COLUMN transmissao TEXT NOT NULL DEFAULT ''",
};

// The column order fixes the indices that ler_emissao reads (0 is id, 16 is transmissao); callers
// append a WHERE or ORDER BY clause, hence the trailing space.
constexpr char kColunas[] =
    "SELECT id, codmov, empresa, sessao, resumo, criada, estado, resposta, chave, alterada,"
    " observacao, deve_email, deve_impressao, tipo, modelo, documento, transmissao FROM emissoes ";

// Spliced into Pendentes, PendenteDaVenda and Listar, so it must keep matching the names that
// NomeEstado writes.
constexpr char kPendente[] = "estado IN ('aberta', 'emitida')";

// The values ler_emissao compares the stored transmissao text against, one by one.
constexpr TransmissaoNfce kTransmissoes[] = {TransmissaoNfce::Nenhuma, TransmissaoNfce::Pendente,
                                             TransmissaoNfce::Autorizada,
                                             TransmissaoNfce::Rejeitada};

// The values ler_emissao compares the stored estado text against, one by one.
constexpr EstadoEmissao kEstados[] = {EstadoEmissao::Aberta, EstadoEmissao::Emitida,
                                      EstadoEmissao::Registrada, EstadoEmissao::NaoEmitida,
                                      EstadoEmissao::Encerrada};

// Lower-case hex SHA-256 of the data, stored as resumo; for Abrir it is all the journal keeps of
// the sale data.
std::string sha256_hex(const std::string& dados) {
  platform::Sha256 digest;
  digest.Update(dados);
  return base::HexLower(digest.Finish());
}

// Reads the text by its byte length, so embedded NUL bytes survive; a NULL value gives an empty
// string.
std::string coluna(sqlite3_stmt* st, int i) {
  const unsigned char* texto = sqlite3_column_text(st, i);
  return texto ? std::string(reinterpret_cast<const char*>(texto),
                             static_cast<size_t>(sqlite3_column_bytes(st, i)))
               : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string, often a temporary such as
// Momento(), may be destroyed before the step.
void ligar(sqlite3_stmt* st, int i, const std::string& texto) {
  sqlite3_bind_text(st, i, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
}

// Lets unique_ptr finalize the statement on every exit from Executar, including the throw in
// Falhar.
struct Finalizar {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

}  // namespace

// Any value other than Cancelamento is written as venda, which is also the column default.
const char* NomeTipo(TipoEmissao tipo) {
  return tipo == TipoEmissao::Cancelamento ? "cancelamento" : "venda";
}

// Nenhuma maps to the empty string, the column default, so entries that never had an NFC-e
// transmission read back as Nenhuma.
const char* NomeTransmissao(TransmissaoNfce transmissao) {
  switch (transmissao) {
    case TransmissaoNfce::Nenhuma:
      return "";
    case TransmissaoNfce::Pendente:
      return "pendente";
    case TransmissaoNfce::Autorizada:
      return "autorizada";
    case TransmissaoNfce::Rejeitada:
      return "rejeitada";
  }
  return "";
}

// These names are also written literally in this file's SQL (kPoda, kPendente and the WHERE
// guards), so renaming one means changing both.
const char* NomeEstado(EstadoEmissao estado) {
  switch (estado) {
    case EstadoEmissao::Aberta:
      return "aberta";
    case EstadoEmissao::Emitida:
      return "emitida";
    case EstadoEmissao::Registrada:
      return "registrada";
    case EstadoEmissao::NaoEmitida:
      return "nao_emitida";
    case EstadoEmissao::Encerrada:
      return "encerrada";
  }
  return "";
}

// Connects at once through Disponivel, so a bad path is recorded in problema_ instead of thrown,
// and later calls retry the connection; gerador_ is seeded from random_device for NovaSessao.
TDiario::TDiario(std::filesystem::path arquivo, TRelogio relogio)
    : arquivo_(std::move(arquivo)), relogio_(std::move(relogio)), gerador_(std::random_device{}()) {
  Disponivel();
}

// relogio_ counts in days, so segundos / 86400 moves back that many seconds; the fixed yyyy-mm-dd
// hh:nn:ss form sorts as text in time order, which the string comparisons on criada and alterada
// rely on. Momento(86400) is this time yesterday.
std::string TDiario::Momento(double segundos) const {
  return base::FormatDateTime("yyyy-mm-dd hh:nn:ss", relogio_() - segundos / kSegundosPorDia);
}

TDiario::~TDiario() { Desconectar(); }

// Opens the journal if it is closed and reports whether that worked; the reason is left in
// Problema().
bool TDiario::Disponivel() {
  std::lock_guard<std::mutex> trava(trava_);
  try {
    Conectar();
    return true;
  } catch (const EDiario&) {
    return false;
  }
}

// The last failure message; Conectar clears it after a successful opening.
std::string TDiario::Problema() const {
  std::lock_guard<std::mutex> trava(trava_);
  return problema_;
}

// Takes no lock, because it runs from the destructor and from Falhar, whose callers already hold
// trava_.
void TDiario::Desconectar() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// The message is built before Desconectar because sqlite3_errmsg needs the open handle; once db_
// is cleared, the next call reconnects through Conectar.
[[noreturn]] void TDiario::Falhar(const std::string& onde) {
  problema_ = "Diário de emissões \"" + arquivo_.string() + "\": " + onde +
              (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
  Desconectar();
  throw EDiario(problema_);
}

void TDiario::Conectar() {
  if (db_) return;
  std::error_code erro;
  // A folder that cannot be created is not reported here; the open below then fails with its own
  // message.
  if (arquivo_.has_parent_path()) std::filesystem::create_directories(arquivo_.parent_path(), erro);
  // SQLite takes UTF-8 names on every system.
  const std::u8string nome = arquivo_.u8string();
  // sqlite3_open_v2 usually sets db_ even on failure, and Falhar closes it.
  if (sqlite3_open_v2(reinterpret_cast<const char*>(nome.c_str()), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    Falhar("não pode ser aberto");
  sqlite3_busy_timeout(db_, 5000);  // the support tool may be reading it
  // A damaged file fails here ("file is not a database") or in the check.
  std::string verificacao;
  auto ler = [&](sqlite3_stmt* st) { verificacao = coluna(st, 0); };
  auto nada = [](sqlite3_stmt*) {};
  auto sem_parametros = [](sqlite3_stmt*) {};
  Executar("PRAGMA journal_mode=WAL", sem_parametros, nada);
  sincrono_ = false;
  Duravel(true);
  Executar("PRAGMA quick_check", sem_parametros, ler);
  // quick_check yields the single row ok on a sound file; otherwise only the last row it returned
  // is kept and shown in the message.
  if (verificacao != "ok") Falhar("arquivo danificado (" + verificacao + ")");
  int colunas = 0;
  Executar("SELECT count(*) FROM pragma_table_info('emissoes')", sem_parametros,
           [&](sqlite3_stmt* st) { colunas = sqlite3_column_int(st, 0); });
  // A new file has no emissoes table, so colunas is 0, the loop does nothing and kEsquema creates
  // the table whole. A journal of 13 columns starts at i = 2 and adds tipo, modelo, documento and
  // transmissao; one of 17 columns adds nothing.
  for (int i = colunas - kColunasIniciais;
       colunas >= kColunasIniciais && i < static_cast<int>(std::size(kColunasNovas)); ++i)
    if (sqlite3_exec(db_, kColunasNovas[i], nullptr, nullptr, nullptr) != SQLITE_OK)
      Falhar("não pode ser gravado");
  // Runs after the migration, so old journals also get the indices and the numbering tables.
  if (sqlite3_exec(db_, kEsquema, nullptr, nullptr, nullptr) != SQLITE_OK)
    Falhar("não pode ser gravado");
  // Pruning runs at every connection, with the cut-off taken from the injected clock.
  const std::string limite = Momento(kDiasGuardadas * kSegundosPorDia);
  Executar(
      kPoda, [&](sqlite3_stmt* st) { ligar(st, 1, limite); }, nada);
  // Reached only on success, so Problema() is empty while the journal is usable.
  problema_.clear();
}

// Prepares sql, lets bind set its parameters and calls row for each result row; a prepare error is
// reported as a reading error, and any step result other than ROW or DONE as a writing error.
template <typename Bind, typename Row>
void TDiario::Executar(const char* sql, Bind&& bind, Row&& row) {
  if (!db_) Conectar();
  sqlite3_stmt* bruto = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &bruto, nullptr) != SQLITE_OK) Falhar("erro de leitura");
  std::unique_ptr<sqlite3_stmt, Finalizar> st(bruto);
  bind(st.get());
  for (;;) {
    int passo = sqlite3_step(st.get());
    if (passo == SQLITE_DONE) return;
    if (passo != SQLITE_ROW) Falhar("erro de gravação");
    row(st.get());
  }
}

void TDiario::Duravel(bool sim) {
  if (sim == sincrono_) return;
  Executar(
      sim ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", [](sqlite3_stmt*) {},
      [](sqlite3_stmt*) {});
  sincrono_ = sim;
}

// Draws numbers from 0 to 999998 until one differs from the sessao values of the last 100 entries,
// which include NFC-e note numbers; an empty journal accepts the first draw.
int TDiario::NovaSessao() {
  std::lock_guard<std::mutex> trava(trava_);
  std::set<int> recentes;
  Executar(
      "SELECT sessao FROM emissoes ORDER BY id DESC LIMIT 100", [](sqlite3_stmt*) {},
      [&](sqlite3_stmt* st) { recentes.insert(sqlite3_column_int(st, 0)); });
  std::uniform_int_distribution<int> sorteio(0, 999998);
  int sessao;
  do sessao = sorteio(gerador_);
  while (recentes.count(sessao));
  return sessao;
}

// A coupon entry (modelo 59) keeps only the hash of the sale data, with no key or document.
int64_t TDiario::Abrir(int32_t codmov, const std::string& empresa, int sessao,
                       const std::string& dados_venda, TipoEmissao tipo) {
  return Inserir(codmov, empresa, sessao, sha256_hex(dados_venda), tipo, 59, "", "",
                 EstadoEmissao::Aberta, TransmissaoNfce::Nenhuma);
}

// An NFC-e entry (modelo 65) stores the note number in sessao, along with its key and full
// document. A note issued in contingency starts as emitida with transmission pendente; any other
// note starts aberta with no transmission.
int64_t TDiario::AbrirNfce(int32_t codmov, const std::string& empresa, const TDocumentoNfce& nota,
                           TipoEmissao tipo) {
  return Inserir(codmov, empresa, nota.Numero, sha256_hex(nota.Documento), tipo, 65, nota.Chave,
                 nota.Documento, nota.Contingencia ? EstadoEmissao::Emitida : EstadoEmissao::Aberta,
                 nota.Contingencia ? TransmissaoNfce::Pendente : TransmissaoNfce::Nenhuma);
}

int64_t TDiario::Inserir(int32_t codmov, const std::string& empresa, int sessao,
                         const std::string& resumo, TipoEmissao tipo, int modelo,
                         const std::string& chave, const std::string& documento,
                         EstadoEmissao estado, TransmissaoNfce transmissao) {
  std::lock_guard<std::mutex> trava(trava_);
  // One time stamp serves both criada and alterada, so a new entry shows them equal.
  const std::string momento = Momento();
  if (!db_) Conectar();
  // Inserts always commit with synchronous FULL.
  Duravel(true);
  Executar(
      "INSERT INTO emissoes (codmov, empresa, sessao, resumo, criada, estado, alterada, tipo,"
      " modelo, chave, documento, transmissao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, codmov);
        ligar(st, 2, empresa);
        sqlite3_bind_int(st, 3, sessao);
        ligar(st, 4, resumo);
        ligar(st, 5, momento);
        ligar(st, 6, NomeEstado(estado));
        ligar(st, 7, momento);
        ligar(st, 8, NomeTipo(tipo));
        sqlite3_bind_int(st, 9, modelo);
        ligar(st, 10, chave);
        ligar(st, 11, documento);
        ligar(st, 12, NomeTransmissao(transmissao));
      },
      [](sqlite3_stmt*) {});
  // Refers to this insert because trava_ is still held.
  return sqlite3_last_insert_rowid(db_);
}

int TDiario::ProximoNumeroNfce(int serie, int numero_inicial) {
  std::lock_guard<std::mutex> trava(trava_);
  if (!db_) Conectar();
  Duravel(true);
  int64_t numero = 0;
  // A number given back (the authority never kept a note with it) goes first, so the
  // sequence has no gaps. Each statement is one write transaction: two processes on the
  // same journal never get the same number.
  Executar(
      "DELETE FROM numeros_nfce_livres WHERE serie = ?1 AND numero ="
      " (SELECT MIN(numero) FROM numeros_nfce_livres WHERE serie = ?1) RETURNING numero",
      [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, serie); },
      [&](sqlite3_stmt* st) { numero = sqlite3_column_int64(st, 0); });
  // The DELETE returns no row when nothing was given back, which leaves numero at 0.
  if (numero > 0) return static_cast<int>(numero);
  // A series seen for the first time starts at numero_inicial (at least 1). Otherwise ultimo
  // becomes MAX(ultimo + 1, numero_inicial): 42 after 41 with an initial 1, or 100 with an initial
  // 100. Once ultimo reaches kMaiorNumeroNfce the WHERE fails, no row is returned, numero stays 0
  // and the exception below is thrown.
  Executar(
      "INSERT INTO numeracao_nfce (serie, ultimo) VALUES (?1, ?2)"
      " ON CONFLICT(serie) DO UPDATE SET ultimo = MAX(ultimo + 1, ?2)"
      " WHERE ultimo < ?3 RETURNING ultimo",
      [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, serie);
        sqlite3_bind_int(st, 2, numero_inicial < 1 ? 1 : numero_inicial);
        sqlite3_bind_int(st, 3, kMaiorNumeroNfce);
      },
      [&](sqlite3_stmt* st) { numero = sqlite3_column_int64(st, 0); });
  if (numero < 1 || numero > kMaiorNumeroNfce)
    throw EDiario("numeração da NFC-e esgotada na série " + std::to_string(serie));
  return static_cast<int>(numero);
}

// Gives the answer ProximoNumeroNfce would give, without writing: a given-back number first, else
// MAX(ultimo + 1, numero_inicial), with ultimo 0 for a series that has no row yet. It does not
// check the limit.
int TDiario::NumeroNfcePrevisto(int serie, int numero_inicial) {
  std::lock_guard<std::mutex> trava(trava_);
  if (!db_) Conectar();
  int64_t ultimo = 0;
  Executar(
      "SELECT ultimo FROM numeracao_nfce WHERE serie = ?1",
      [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, serie); },
      [&](sqlite3_stmt* st) { ultimo = sqlite3_column_int64(st, 0); });
  int64_t livre = 0;
  Executar(
      "SELECT MIN(numero) FROM numeros_nfce_livres WHERE serie = ?1",
      [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, serie); },
      [&](sqlite3_stmt* st) { livre = sqlite3_column_int64(st, 0); });
  // MIN over no rows yields NULL, which sqlite3_column_int64 reads as 0.
  if (livre > 0) return static_cast<int>(livre);
  int inicial = numero_inicial < 1 ? 1 : numero_inicial;
  return static_cast<int>(std::max<int64_t>(ultimo + 1, inicial));
}

void TDiario::DevolverNumeroNfce(int serie, int numero) {
  // OR IGNORE stores a number given back twice only once; the write is durable because it decides
  // a later number.
  Gravar("INSERT OR IGNORE INTO numeros_nfce_livres (serie, numero) VALUES (?1, ?2)", true,
         [&](sqlite3_stmt* st) {
           sqlite3_bind_int(st, 1, serie);
           sqlite3_bind_int(st, 2, numero);
         });
}

void TDiario::AvancarNumeracaoNfce(int serie, int proximo) {
  // A number given back below it may be among those voided: it is not given again.
  Gravar("DELETE FROM numeros_nfce_livres WHERE serie = ?1 AND numero < ?2", true,
         [&](sqlite3_stmt* st) {
           sqlite3_bind_int(st, 1, serie);
           sqlite3_bind_int(st, 2, proximo);
         });
  // ultimo becomes at least proximo - 1, computed in 64 bits, so the next ProximoNumeroNfce
  // returns proximo or later: with proximo 500 and ultimo 420 it is set to 499. The two statements
  // run as separate transactions.
  Gravar(
      "INSERT INTO numeracao_nfce (serie, ultimo) VALUES (?1, ?2)"
      " ON CONFLICT(serie) DO UPDATE SET ultimo = MAX(ultimo, ?2)",
      true, [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, serie);
        sqlite3_bind_int64(st, 2, static_cast<int64_t>(proximo) - 1);
      });
}

// Write path shared by the updates: takes trava_, connects if needed, sets the synchronous mode
// for this write and runs one statement without reading rows.
template <typename Bind>
void TDiario::Gravar(const char* sql, bool duravel, Bind&& bind) {
  std::lock_guard<std::mutex> trava(trava_);
  if (!db_) Conectar();
  Duravel(duravel);
  Executar(sql, bind, [](sqlite3_stmt*) {});
}

void TDiario::GuardarResposta(int64_t id, const std::string& resposta, EstadoEmissao estado,
                              const std::string& chave) {
  // Only an emitida answer is written with FULL sync. When the guard blocks an update, resposta,
  // chave and alterada are left as well; repeating emitida still updates the entry.
  Gravar(
      // What the device said it issued is never overwritten by a later, weaker answer.
      "UPDATE emissoes SET resposta = ?1, estado = ?2, chave = ?3, alterada = ?4"
      " WHERE id = ?5 AND (estado <> 'emitida' OR ?2 = 'emitida')",
      estado == EstadoEmissao::Emitida, [&](sqlite3_stmt* st) {
        ligar(st, 1, resposta);
        ligar(st, 2, NomeEstado(estado));
        ligar(st, 3, chave);
        ligar(st, 4, Momento());
        sqlite3_bind_int64(st, 5, id);
      });
}

void TDiario::DefinirTransmissao(int64_t id, TransmissaoNfce transmissao,
                                 const std::string& resposta, const std::string& observacao) {
  // An empty resposta keeps the stored reply, while observacao is always replaced, even by an
  // empty one.
  Gravar(
      "UPDATE emissoes SET transmissao = ?1, resposta = CASE WHEN ?2 = '' THEN resposta ELSE ?2"
      " END, observacao = ?3, alterada = ?4 WHERE id = ?5",
      true, [&](sqlite3_stmt* st) {
        ligar(st, 1, NomeTransmissao(transmissao));
        ligar(st, 2, resposta);
        ligar(st, 3, observacao);
        ligar(st, 4, Momento());
        sqlite3_bind_int64(st, 5, id);
      });
}

void TDiario::Fechar(int64_t id, EstadoEmissao estado, const std::string& observacao) {
  // Written with NORMAL sync; when the guard blocks, the note and the time stamp stay unchanged
  // too.
  Gravar(
      // An entry whose coupon the device issued is never closed as not issued.
      "UPDATE emissoes SET estado = ?1, observacao = ?2, alterada = ?3"
      " WHERE id = ?4 AND NOT (estado = 'emitida' AND ?1 = 'nao_emitida')",
      false, [&](sqlite3_stmt* st) {
        ligar(st, 1, NomeEstado(estado));
        ligar(st, 2, observacao);
        ligar(st, 3, Momento());
        sqlite3_bind_int64(st, 4, id);
      });
}

void TDiario::Registrar(int64_t id, bool deve_email, bool deve_impressao) {
  // Moves the entry to registrada whatever its current state; the two flags later select it in
  // EmailsDevidos and are cleared by QuitarEmail and QuitarImpressao.
  Gravar(
      "UPDATE emissoes SET estado = 'registrada', observacao = '', deve_email = ?1,"
      " deve_impressao = ?2, alterada = ?3 WHERE id = ?4",
      false, [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, deve_email);
        sqlite3_bind_int(st, 2, deve_impressao);
        ligar(st, 3, Momento());
        sqlite3_bind_int64(st, 4, id);
      });
}

void TDiario::QuitarEmail(int64_t id) {
  // Also clears observacao, which QuitarImpressao leaves alone.
  Gravar("UPDATE emissoes SET deve_email = 0, observacao = '', alterada = ?2 WHERE id = ?1", false,
         [&](sqlite3_stmt* st) {
           sqlite3_bind_int64(st, 1, id);
           ligar(st, 2, Momento());
         });
}

void TDiario::QuitarImpressao(int64_t id) {
  Gravar("UPDATE emissoes SET deve_impressao = 0, alterada = ?2 WHERE id = ?1", false,
         [&](sqlite3_stmt* st) {
           sqlite3_bind_int64(st, 1, id);
           ligar(st, 2, Momento());
         });
}

void TDiario::Anotar(int64_t id, const std::string& observacao) {
  // Also moves alterada, which holds the entry back from EmailsDevidos for another full intervalo.
  Gravar("UPDATE emissoes SET observacao = ?1, alterada = ?2 WHERE id = ?3", false,
         [&](sqlite3_stmt* st) {
           ligar(st, 1, observacao);
           ligar(st, 2, Momento());
           sqlite3_bind_int64(st, 3, id);
         });
}

namespace {

// Maps one row of kColunas by position. An estado or transmissao text that matches no name, or a
// tipo other than cancelamento, leaves that field at TEmissao's default.
TEmissao ler_emissao(sqlite3_stmt* st) {
  TEmissao e;
  e.Id = sqlite3_column_int64(st, 0);
  e.Codmov = sqlite3_column_int(st, 1);
  e.Empresa = coluna(st, 2);
  e.Sessao = sqlite3_column_int(st, 3);
  e.Resumo = coluna(st, 4);
  e.Criada = coluna(st, 5);
  const std::string estado = coluna(st, 6);
  for (EstadoEmissao candidato : kEstados)
    if (estado == NomeEstado(candidato)) e.Estado = candidato;
  e.Resposta = coluna(st, 7);
  e.Chave = coluna(st, 8);
  e.Alterada = coluna(st, 9);
  e.Observacao = coluna(st, 10);
  e.DeveEmail = sqlite3_column_int(st, 11) != 0;
  e.DeveImpressao = sqlite3_column_int(st, 12) != 0;
  if (coluna(st, 13) == NomeTipo(TipoEmissao::Cancelamento)) e.Tipo = TipoEmissao::Cancelamento;
  e.Modelo = sqlite3_column_int(st, 14);
  e.Documento = coluna(st, 15);
  const std::string transmissao = coluna(st, 16);
  for (TransmissaoNfce candidata : kTransmissoes)
    if (transmissao == NomeTransmissao(candidata)) e.Transmissao = candidata;
  return e;
}

}  // namespace

// Appends where to kColunas and binds parametro to its first placeholder; every caller's clause
// has exactly one ?, which is why some add id > ? with 0. Takes no lock, since its callers hold
// trava_.
std::vector<TEmissao> TDiario::Consultar(const std::string& where, int64_t parametro) {
  std::vector<TEmissao> emissoes;
  Executar((kColunas + where).c_str(),
           [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, parametro); },
           [&](sqlite3_stmt* st) { emissoes.push_back(ler_emissao(st)); });
  return emissoes;
}

// The newest sale NFC-e of codmov carrying this key, or nullopt.
std::optional<TEmissao> TDiario::NfceDaChave(int32_t codmov, const std::string& chave) {
  std::lock_guard<std::mutex> trava(trava_);
  std::optional<TEmissao> achada;
  Executar((std::string(kColunas) +
            "WHERE modelo = 65 AND tipo = 'venda' AND codmov = ?1 AND chave = ?2 ORDER BY id DESC"
            " LIMIT 1")
               .c_str(),
           [&](sqlite3_stmt* st) {
             sqlite3_bind_int(st, 1, codmov);
             ligar(st, 2, chave);
           },
           [&](sqlite3_stmt* st) { achada = ler_emissao(st); });
  return achada;
}

// LIMIT 1 follows the caller's ORDER BY, so the first row in that order is returned.
std::optional<TEmissao> TDiario::Primeira(const std::string& where, int64_t parametro) {
  std::lock_guard<std::mutex> trava(trava_);
  std::vector<TEmissao> emissoes = Consultar(where + " LIMIT 1", parametro);
  if (emissoes.empty()) return std::nullopt;
  return emissoes.front();
}

std::vector<TEmissao> TDiario::Pendentes() {
  std::lock_guard<std::mutex> trava(trava_);
  // Oldest first, by id.
  return Consultar(std::string("WHERE ") + kPendente + " AND id > ? ORDER BY id", 0);
}

std::optional<TEmissao> TDiario::PendenteDaVenda(int32_t codmov) {
  // The oldest open or issued entry of the sale.
  return Primeira(std::string("WHERE ") + kPendente + " AND codmov = ? ORDER BY id", codmov);
}

std::optional<TEmissao> TDiario::RegistradaDaVenda(int32_t codmov) {
  // The newest registered sale entry of codmov; cancellations are left out.
  return Primeira("WHERE estado = 'registrada' AND tipo = 'venda' AND codmov = ? ORDER BY id DESC",
                  codmov);
}

std::optional<TEmissao> TDiario::UltimoCupom() {
  // The newest coupon (modelo 59) with a key that is emitida or registrada.
  return Primeira(
      "WHERE estado IN ('emitida', 'registrada') AND chave <> '' AND modelo = 59 AND id > ?"
      " ORDER BY id DESC",
      0);
}

std::vector<TEmissao> TDiario::Transmissoes(TransmissaoNfce transmissao) {
  std::lock_guard<std::mutex> trava(trava_);
  // The name is spliced in as a literal; it can come only from NomeTransmissao.
  return Consultar(std::string("WHERE transmissao = '") + NomeTransmissao(transmissao) +
                       "' AND id > ? ORDER BY id",
                   0);
}

std::optional<TEmissao> TDiario::Entrada(int64_t id) { return Primeira("WHERE id = ?", id); }

std::vector<TEmissao> TDiario::EmailsDevidos(std::chrono::seconds intervalo) {
  std::lock_guard<std::mutex> trava(trava_);
  // Registered entries that still owe a mail, created within the last day and untouched for at
  // least intervalo: with 600 seconds, an entry changed five minutes ago waits. Both bounds are
  // Momento strings compared as text.
  return Consultar(
      "WHERE estado = 'registrada' AND deve_email <> 0 AND id > ?"
      " AND criada >= '" +
          Momento(kSegundosPorDia) + "' AND alterada <= '" +
          Momento(static_cast<double>(intervalo.count())) + "' ORDER BY id",
      0);
}

std::vector<TEmissao> TDiario::Listar(int limite) {
  std::lock_guard<std::mutex> trava(trava_);
  // kPendente evaluates to 1 or 0, so DESC puts pending entries first, oldest first by id, and the
  // rest follow newest first through -id; limite fills the LIMIT placeholder.
  return Consultar(std::string("ORDER BY ") + kPendente + " DESC, CASE WHEN " + kPendente +
                       " THEN id ELSE -id END LIMIT ?",
                   limite);
}

void TDiario::SetUltimaRecuperacao(const TRecuperacao& recuperacao) {
  std::lock_guard<std::mutex> trava(trava_);
  // Guarded by trava_, like the rest of the journal's state.
  ultima_ = recuperacao;
}

TRecuperacao TDiario::UltimaRecuperacao() const {
  std::lock_guard<std::mutex> trava(trava_);
  return ultima_;
}

}  // namespace tarvik::journal
