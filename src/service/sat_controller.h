// Controller.Sat: the route table and the endpoints of the service.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <semaphore>

#include "db/session_pool.h"
#include "ibpt/tabelas_ibpt.h"
#include "journal/diario.h"
#include "model/trava_sat.h"
#include "service/http_server.h"
#include "service/status_autoridade.h"
#include "update/self_update.h"

namespace tarvik::service {

// What every handler of a running service shares.
struct ServiceContext {
  std::filesystem::path WorkingFolder;  // where DudezeRuduz.ini is read
  // The SAT device: one issue at a time, from the library's load to its release, and
  // never while the support tool uses it (the lock file of the working folder).
  mutable model::TTravaSAT TravaSAT{WorkingFolder};
  // Connection tests running at once: a flood of them waits its turn here instead of
  // crowding the database server, where the issues would wait behind it; this many at
  // once also find the pool's idle sessions instead of attaching anew.
  mutable std::counting_semaphore<> TestesDeConexao{4};
  // Idle database sessions, lent to one request at a time.
  std::shared_ptr<db::TPoolSessoes> Sessoes = std::make_shared<db::TPoolSessoes>();
  // The IBPT tables read, kept until their file changes.
  std::shared_ptr<ibpt::TTabelasIBPT> TabelasIBPT = std::make_shared<ibpt::TTabelasIBPT>();
  // The self-update of the running executable; it admits one run at a time.
  std::shared_ptr<update::SelfUpdate> Update = std::make_shared<update::SelfUpdate>();
  // The journal of issues; none: sales are sent unjournaled (in-process tests).
  std::shared_ptr<journal::TDiario> Diario = nullptr;
  // Between background recoveries of the journal's open entries.
  std::chrono::milliseconds IntervaloRecuperacao{30000};
  std::chrono::seconds IntervaloEmail{600};  // before an owed mail is tried again
  // The NFC-e authority's status for the health report, asked once a minute at most.
  std::shared_ptr<TStatusAutoridade> StatusAutoridade = std::make_shared<TStatusAutoridade>();
};

// Settles the journal's open entries under the device lock (nothing to do: returns at
// once; a failure goes to standard error), then transmits the NFC-e notes issued
// offline and sends the customers' mails still owed.
// The background recovery's round.
void RecuperarEmissoes(const ServiceContext& context);

// Registers the routes in the order of the route table.
void Registry(HttpServer& server, const ServiceContext& context);

// POST /Sat: issues the coupon of the sale {"codmov": N, "empresa": "E"}.
void RegistrarSAT(const ServiceContext& context, const HttpRequest& request,
                  HttpResponse& response);
// POST /Sat/Cancelamento: cancels the coupon of the sale {"codmov": N, "empresa": "E"},
// the device's last, issued less than 30 minutes ago; 201 {"Status":"Cancelado",...}, 400
// with the reason (a rule, the device's refusal, a failed print after the cancellation).
void CancelarSAT(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);
// GET /Sat/ConexaoBD and GET /Sat/ConexaoSAT: both test the database connection.
void ConectarSAT(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);
void StatusSAT(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);
// POST /Sat/Impressao: prints the receipt of the sale {"codmov": N} issued before.
void ImprimirSAT(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);

// GET /Sat/Saude: the health report (journal, last recovery, database, SAT library,
// IBPT table, printer); 200 when all is well, 503 otherwise.
void SaudeSAT(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);

// GET /Atualizar: replaces the executable by the update server's, answers 201 and
// ends the process shortly after the answer is written; 500 with the reason when it
// fails.
void Atualizar(const ServiceContext& context, const HttpRequest& request, HttpResponse& response);

// Ends the own process with exit code 0, without any clean-up.
[[noreturn]] void FecharCMD();

}  // namespace tarvik::service
