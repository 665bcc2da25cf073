// Controller.Sat: the route table and the endpoints of the service.
#pragma once

#include <filesystem>

#include "service/http_server.h"

namespace tarvik::service {

// What every handler of a running service shares: nothing mutable.
struct ServiceContext {
  std::filesystem::path WorkingFolder;  // where DudezeRuduz.ini is read
};

// Registers the routes in the order of the route table.
void Registry(HttpServer& server, const ServiceContext& context);

// GET /Sat/ConexaoBD and GET /Sat/ConexaoSAT: both test the database connection.
void ConectarSAT(const ServiceContext& context, const HttpRequest& request,
                 HttpResponse& response);
void StatusSAT(const ServiceContext& context, const HttpRequest& request,
               HttpResponse& response);

}  // namespace tarvik::service
