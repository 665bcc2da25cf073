// Controller.Sat: the route table and the endpoints of the service.
#pragma once

#include <filesystem>
#include <mutex>

#include "service/http_server.h"

namespace tarvik::service {

// What every handler of a running service shares.
struct ServiceContext {
  std::filesystem::path WorkingFolder;  // where DudezeRuduz.ini is read
  // The SAT device: one issue at a time, from the library's load to its release.
  mutable std::mutex TravaSAT{};
};

// Registers the routes in the order of the route table.
void Registry(HttpServer& server, const ServiceContext& context);

// POST /Sat: issues the coupon of the sale {"codmov": N, "empresa": "E"}.
void RegistrarSAT(const ServiceContext& context, const HttpRequest& request,
                  HttpResponse& response);
// GET /Sat/ConexaoBD and GET /Sat/ConexaoSAT: both test the database connection.
void ConectarSAT(const ServiceContext& context, const HttpRequest& request,
                 HttpResponse& response);
void StatusSAT(const ServiceContext& context, const HttpRequest& request,
               HttpResponse& response);
// POST /Sat/Impressao: prints the receipt of the sale {"codmov": N} issued before.
void ImprimirSAT(const ServiceContext& context, const HttpRequest& request,
                 HttpResponse& response);

}  // namespace tarvik::service
