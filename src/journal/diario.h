// TDiario, the journal of coupon issues: one SQLite file (WAL)
// that knows, for every sale command sent to the device, whether it issued a coupon
// and whether the sale row records it. An entry is committed before the command; it
// stays open until the row's update is committed or the device is known to have
// issued nothing. A closed entry keeps the device's answer (the coupon a reset row is
// given back from) and what is still owed to the customer (mail, print).
// Thread-safe: one connection behind a lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/date_time.h"

struct sqlite3;

namespace tarvik::journal {

// The journal cannot be opened, read or written. No sale is sent without it.
class EDiario : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class EstadoEmissao {
  Aberta,      // sent (or about to be): what the device did is not known
  Emitida,     // the device issued the coupon (answer kept); the row does not record it yet
  Registrada,  // closed: the sale row records the coupon
  NaoEmitida,  // closed: the device issued nothing for the session
  Encerrada,   // closed by support (its reason in Observacao); the sale may be sent again
};

// The journal's name of a state ("aberta", "emitida", "registrada", "nao_emitida",
// "encerrada").
const char* NomeEstado(EstadoEmissao estado);

// What the command of an entry asks the device for: a sale's coupon, or the
// cancellation of the last one (recorded when the row says "CANCELADA").
enum class TipoEmissao { Venda, Cancelamento };

// The journal's name of a kind ("venda", "cancelamento").
const char* NomeTipo(TipoEmissao tipo);

// Where an NFC-e issued offline (in contingency) stands with the authority: Pendente
// until it is transmitted and authorized, or refused. Nenhuma for every other entry.
enum class TransmissaoNfce { Nenhuma, Pendente, Autorizada, Rejeitada };

// The journal's name of it ("", "pendente", "autorizada", "rejeitada").
const char* NomeTransmissao(TransmissaoNfce transmissao);

// An NFC-e (or its cancellation event) about to be sent, as the journal keeps it.
struct TDocumentoNfce {
  int Numero = 0;         // nNF
  std::string Chave;      // the 44 digits
  std::string Documento;  // the signed text sent (NFe, or the event)
  // Issued offline: the entry is born Emitida (the note exists once signed) and
  // Pendente of transmission.
  bool Contingencia = false;
};

struct TEmissao {
  int64_t Id = 0;
  int Modelo = 59;  // 59 the SAT's coupon, 65 an NFC-e
  int32_t Codmov = 0;
  std::string Empresa;  // the company code as the request gave it
  int Sessao = 0;       // the session number of the sale command; an NFC-e's nNF
  TipoEmissao Tipo = TipoEmissao::Venda;
  std::string Resumo;  // SHA-256 of the sale XML sent, hexadecimal
  std::string Criada;  // local time, "yyyy-mm-dd hh:nn:ss"
  EstadoEmissao Estado = EstadoEmissao::Aberta;
  std::string Resposta;   // the device's answer as received (empty: none); an
                          // NFC-e's nfeProc (a cancellation's procEventoNFe)
  std::string Chave;      // the coupon's key once issued (a cancellation's own key);
                          // an NFC-e's from the start
  std::string Documento;  // an NFC-e: the signed text sent
  TransmissaoNfce Transmissao = TransmissaoNfce::Nenhuma;
  std::string Alterada;        // last change, local time
  std::string Observacao;      // why an open entry is still open (last recovery's error)
  bool DeveEmail = false;      // recorded; the customer's mail is still owed
  bool DeveImpressao = false;  // recorded; the receipt's print is still owed

  bool Pendente() const {
    return Estado == EstadoEmissao::Aberta || Estado == EstadoEmissao::Emitida;
  }
};

// The outcome of the last recovery run, kept in memory for the health report.
struct TRecuperacao {
  std::string Momento;  // local time of its end; empty: none ran yet
  int Registradas = 0;  // entries whose coupon got recorded
  int NaoEmitidas = 0;  // entries closed as not issued
  int Pendentes = 0;    // entries still open after it
  std::string Erro;     // the first failure, if any
};

class TDiario {
 public:
  // The journal's clock: its entries' times, how long closed ones are kept and when an
  // owed mail is due.
  using TRelogio = std::function<base::TDateTime()>;

  // Opens (creating when missing) the journal file; never raises: a journal that cannot
  // be opened or is damaged is unavailable (Disponivel) and says why (Problema). Closed
  // entries older than 180 days by `relogio` are dropped.
  explicit TDiario(std::filesystem::path arquivo, TRelogio relogio = base::Now);
  ~TDiario();
  TDiario(const TDiario&) = delete;
  TDiario& operator=(const TDiario&) = delete;

  const std::filesystem::path& Arquivo() const { return arquivo_; }
  // Whether the journal can be used now; when it could not be opened, tries again.
  bool Disponivel();
  // Why the journal is unavailable (empty when it is available).
  std::string Problema() const;

  // A session number for a sale command: random, 0 to 999998, none of the last 100
  // sale commands' numbers.
  int NovaSessao();
  // Commits an open entry for a sale (or cancellation) command about to be sent,
  // flushed to the disk before it returns; its id.
  int64_t Abrir(int32_t codmov, const std::string& empresa, int sessao,
                const std::string& dados_venda, TipoEmissao tipo = TipoEmissao::Venda);
  // The same for an NFC-e (model 65): key, number and the signed text kept, flushed.
  int64_t AbrirNfce(int32_t codmov, const std::string& empresa, const TDocumentoNfce& nota,
                    TipoEmissao tipo = TipoEmissao::Venda);
  // The two below are committed without waiting for the disk: the next entry's flush
  // makes them durable, and a power cut that loses them leaves an entry open, which
  // recovery settles by asking the device (or finding the row that records its coupon).
  // Keeps the device's answer; `estado` Emitida (with the key), NaoEmitida or Aberta.
  // An answer that says the device issued is kept flushed (Emitida is always durable):
  // it may be the only copy of a coupon whose file could not be decoded or saved.
  // An Emitida entry never goes back to Aberta or NaoEmitida: such a call keeps it.
  void GuardarResposta(int64_t id, const std::string& resposta, EstadoEmissao estado,
                       const std::string& chave = "");
  // Closes the entry as NaoEmitida or Encerrada; `observacao` replaces the note.
  void Fechar(int64_t id, EstadoEmissao estado, const std::string& observacao = "");
  // Closes the entry as Registrada, with what is still owed to the customer.
  void Registrar(int64_t id, bool deve_email, bool deve_impressao);
  // The mail or print owed for a recorded entry was done.
  void QuitarEmail(int64_t id);
  void QuitarImpressao(int64_t id);
  // Where the entry's offline NFC-e stands; a non-empty `resposta` (the nfeProc once
  // authorized) replaces the kept one; `observacao` replaces the note. Flushed.
  void DefinirTransmissao(int64_t id, TransmissaoNfce transmissao, const std::string& resposta,
                          const std::string& observacao);
  // Notes why an open entry stays open (or why an owed mail was not sent).
  void Anotar(int64_t id, const std::string& observacao);

  // Entries whose offline NFC-e stands at `transmissao`, oldest first.
  std::vector<TEmissao> Transmissoes(TransmissaoNfce transmissao);
  // Open entries (Aberta, Emitida), oldest first.
  std::vector<TEmissao> Pendentes();
  // The open entry of sale `codmov`, if any.
  std::optional<TEmissao> PendenteDaVenda(int32_t codmov);
  // The newest NFC-e sale entry of sale `codmov` with key `chave`, if any.
  std::optional<TEmissao> NfceDaChave(int32_t codmov, const std::string& chave);
  // The newest Registrada sale entry of sale `codmov`, if any.
  std::optional<TEmissao> RegistradaDaVenda(int32_t codmov);
  // The newest entry whose command the device is known to have issued a coupon for (a
  // sale's or a cancellation's): the device's last coupon, as far as the journal knows.
  std::optional<TEmissao> UltimoCupom();
  // Registrada entries of the last day whose mail is still owed and that have not
  // changed for `intervalo`, oldest first.
  std::vector<TEmissao> EmailsDevidos(std::chrono::seconds intervalo);
  // The entry `id`, if any.
  std::optional<TEmissao> Entrada(int64_t id);
  // Open entries first (oldest first), then the rest, newest first; at most `limite`.
  std::vector<TEmissao> Listar(int limite);

  // NFC-e numbers, per série: the next number of `serie` (the first is
  // `numero_inicial`; a later, higher `numero_inicial` skips forward, a lower one never
  // goes back), committed to the disk before it returns, so a number is never given
  // twice, even across processes sharing the file. EDiario past 999999999.
  int ProximoNumeroNfce(int serie, int numero_inicial);
  // The number ProximoNumeroNfce would give now, without taking it.
  int NumeroNfcePrevisto(int serie, int numero_inicial);
  // Gives back `numero` of `serie`, which the authority never kept (refused, or never
  // sent): the next ProximoNumeroNfce gives it again, before any new one.
  void DevolverNumeroNfce(int serie, int numero);
  // Makes the next number of `serie` at least `proximo` (numbers before it voided or
  // skipped are never given, nor numbers given back below it), without taking one; never
  // moves back. Committed to the disk before it returns.
  void AvancarNumeracaoNfce(int serie, int proximo);
  void SetUltimaRecuperacao(const TRecuperacao& recuperacao);
  TRecuperacao UltimaRecuperacao() const;

  // Every call above but Disponivel and Problema raises EDiario when the journal is
  // unavailable or a statement fails.

 private:
  // Opens the file when closed (under the lock); raises EDiario when it cannot.
  void Conectar();
  void Desconectar();
  int64_t Inserir(int32_t codmov, const std::string& empresa, int sessao, const std::string& resumo,
                  TipoEmissao tipo, int modelo, const std::string& chave,
                  const std::string& documento, EstadoEmissao estado, TransmissaoNfce transmissao);
  // Prepares `sql`, lets `bind` set its parameters and hands each row to `row`; a
  // failure closes the file (the next call opens it again) and raises EDiario.
  template <typename Bind, typename Row>
  void Executar(const char* sql, Bind&& bind, Row&& row);
  std::vector<TEmissao> Consultar(const std::string& where, int64_t parametro);
  std::optional<TEmissao> Primeira(const std::string& where, int64_t parametro);
  // Runs the statement `sql` of one change, its parameters set by `bind`; `duravel`:
  // committed only once it is on the disk.
  template <typename Bind>
  void Gravar(const char* sql, bool duravel, Bind&& bind);
  // Whether the following commits wait for the disk.
  void Duravel(bool sim);
  [[noreturn]] void Falhar(const std::string& onde);

  // `relogio` now, `segundos` earlier, as the journal writes times.
  std::string Momento(double segundos = 0) const;

  std::filesystem::path arquivo_;
  TRelogio relogio_;
  mutable std::mutex trava_;
  sqlite3* db_ = nullptr;
  std::string problema_;
  TRecuperacao ultima_;
  std::mt19937 gerador_;
  bool sincrono_ = false;
};

}  // namespace tarvik::journal
