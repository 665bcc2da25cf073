#include "service/sat_controller.h"

#include "model/sat.h"
#include "platform/process_start.h"

namespace tarvik::service {
namespace {

constexpr char kConnectionFailed[] = "Erro ao conectar com o banco";

void test_connection(const ServiceContext& context, HttpResponse& response) {
  try {
    model::TSat sat(context.WorkingFolder);
  } catch (...) {
    response.Status(500);
    return response.Send(kConnectionFailed);
  }
  response.Status(201);
  response.Send(nlohmann::json{{"Status", "Conectado"}});
}

}  // namespace

void ConectarSAT(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  test_connection(context, response);
}

void StatusSAT(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  test_connection(context, response);
}

void Atualizar(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  try {
    context.Update->Run(context.WorkingFolder);
  } catch (const update::UpdateError& error) {
    response.Status(500);
    return response.Send(error.what());
  }
  response.Status(201);
  response.Send(nlohmann::json{{"Status", "Atualizado"}});
  response.AfterSent(FecharCMD);
}

void FecharCMD() { platform::EndOwnProcess(0); }

void Registry(HttpServer& server, const ServiceContext& context) {
  auto bind = [&context](void (*handler)(const ServiceContext&, const HttpRequest&,
                                         HttpResponse&)) {
    return [&context, handler](const HttpRequest& request, HttpResponse& response) {
      handler(context, request, response);
    };
  };
  server.Get("/Sat/ConexaoBD", bind(ConectarSAT));
  server.Get("/Sat/ConexaoSAT", bind(StatusSAT));
  server.Get("/Atualizar", bind(Atualizar));
}

}  // namespace tarvik::service
