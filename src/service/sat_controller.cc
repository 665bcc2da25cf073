#include "service/sat_controller.h"

#include <chrono>
#include <thread>

#include "model/sat.h"
#include "platform/process_start.h"

namespace tarvik::service {
namespace {

constexpr char kConnectionFailed[] = "Erro ao conectar com o banco";
// Between a successful update's answer and the end of the process.
constexpr std::chrono::seconds kHandOverDelay{2};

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
  // The new executable probes the port while this process still listens, so it waits
  // through its start-up pause rather than racing this process's end.
  response.AfterSent([] {
    std::this_thread::sleep_for(kHandOverDelay);
    FecharCMD();
  });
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
