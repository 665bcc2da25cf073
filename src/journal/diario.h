// TDiario, the journal of coupon issues: one SQLite file (WAL)
// that knows, for every sale command sent to the device, whether it issued a coupon
// and whether the sale row records it. An entry is committed before the command; it
// stays open until the row's update is committed or the device is known to have
// issued nothing. Thread-safe: one connection behind a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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
};

// The journal's name of a state ("aberta", "emitida", "registrada", "nao_emitida").
const char* NomeEstado(EstadoEmissao estado);

struct TEmissao {
  int64_t Id = 0;
  int32_t Codmov = 0;
  std::string Empresa;  // the company code as the request gave it
  int Sessao = 0;       // the session number of the sale command
  std::string Resumo;   // SHA-256 of the sale XML sent, hexadecimal
  std::string Criada;   // local time, "yyyy-mm-dd hh:nn:ss"
  EstadoEmissao Estado = EstadoEmissao::Aberta;
  std::string Resposta;    // the device's answer as received (empty: none)
  std::string Chave;       // the coupon's key once issued
  std::string Alterada;    // last change, local time
  std::string Observacao;  // why an open entry is still open (last recovery's error)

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
  // Opens (creating when missing) the journal file; never raises: a journal that cannot
  // be opened or is damaged is unavailable (Disponivel) and says why (Problema).
  explicit TDiario(std::filesystem::path arquivo);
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
  // Commits an open entry for a sale command about to be sent, flushed to the disk
  // before it returns; its id.
  int64_t Abrir(int32_t codmov, const std::string& empresa, int sessao,
                const std::string& dados_venda);
  // The two below are committed without waiting for the disk: the next entry's flush
  // makes them durable, and a power cut that loses them leaves an entry open, which
  // recovery settles by asking the device (or finding the row that records its coupon).
  // Keeps the device's answer; `estado` Emitida (with the key), NaoEmitida or Aberta.
  // `duravel`: flushed like an entry (the answer is the only copy of a coupon whose
  // file could not be saved).
  void GuardarResposta(int64_t id, const std::string& resposta, EstadoEmissao estado,
                       const std::string& chave = "", bool duravel = false);
  // Closes the entry as Registrada or NaoEmitida.
  void Fechar(int64_t id, EstadoEmissao estado);
  // Notes why an open entry stays open.
  void Anotar(int64_t id, const std::string& observacao);

  // Open entries (Aberta, Emitida), oldest first.
  std::vector<TEmissao> Pendentes();
  // The open entry of sale `codmov`, if any.
  std::optional<TEmissao> PendenteDaVenda(int32_t codmov);
  // Open entries first (oldest first), then the rest, newest first; at most `limite`.
  std::vector<TEmissao> Listar(int limite);

  void SetUltimaRecuperacao(const TRecuperacao& recuperacao);
  TRecuperacao UltimaRecuperacao() const;

  // Every call above but Disponivel and Problema raises EDiario when the journal is
  // unavailable or a statement fails.

 private:
  // Opens the file when closed (under the lock); raises EDiario when it cannot.
  void Conectar();
  void Desconectar();
  // Prepares `sql`, lets `bind` set its parameters and hands each row to `row`; a
  // failure closes the file (the next call opens it again) and raises EDiario.
  template <typename Bind, typename Row>
  void Executar(const char* sql, Bind&& bind, Row&& row);
  std::vector<TEmissao> Consultar(const char* sql, int64_t parametro);
  // Whether the following commits wait for the disk.
  void Duravel(bool sim);
  [[noreturn]] void Falhar(const std::string& onde);

  std::filesystem::path arquivo_;
  mutable std::mutex trava_;
  sqlite3* db_ = nullptr;
  std::string problema_;
  TRecuperacao ultima_;
  std::mt19937 gerador_;
  bool sincrono_ = false;
};

}  // namespace tarvik::journal
