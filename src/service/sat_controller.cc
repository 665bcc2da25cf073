#include "service/sat_controller.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "base/exceptions.h"
#include "base/text.h"
#include "model/recupera_emissoes.h"
#include "model/sat.h"
#include "platform/process_start.h"
#include "service/body_member.h"

namespace tarvik::service {
namespace {

constexpr char kConnectionFailed[] = "Erro ao conectar com o banco";
// Between a successful update's answer and the end of the process.
constexpr std::chrono::seconds kHandOverDelay{2};

// The service keeps no log file: what a caller gets as a 500, or as an error that ended
// a workflow, goes to standard error (kept by the service manager) with its route.
void report(const char* route, const std::string& message) {
  std::cerr << route << ": " << base::ReplaceAll(message, "\r", " ") << std::endl;
}

// The service's world: the pooled database sessions, the real clock and device.
model::TAmbiente ambiente(const ServiceContext& context) {
  model::TAmbiente ambiente;
  ambiente.Sessoes = context.Sessoes.get();
  ambiente.TabelasIBPT = context.TabelasIBPT.get();
  return ambiente;
}

// The request's TSat, or nullptr after answering 500.
std::unique_ptr<model::TSat> open_sat(const ServiceContext& context, const char* route,
                                      HttpResponse& response) {
  try {
    return std::make_unique<model::TSat>(context.WorkingFolder, ambiente(context));
  } catch (const std::exception& error) {
    report(route, error.what());
  } catch (...) {
    report(route, "erro desconhecido");
  }
  response.Status(500);
  response.Send(kConnectionFailed);
  return nullptr;
}

void test_connection(const ServiceContext& context, const char* route, HttpResponse& response) {
  context.TestesDeConexao.acquire();
  struct Vez {
    std::counting_semaphore<>& testes;
    ~Vez() { testes.release(); }
  } vez{context.TestesDeConexao};
  if (!open_sat(context, route, response)) return;
  response.Status(201);
  response.Send(nlohmann::ordered_json{{"Status", "Conectado"}});
}

// Reads the body with `read` first: a body that is no JSON object, or a member that does
// not convert, answers 400 without a database connection. Then runs `workflow` on the
// request's TSat and answers 201 with `success` or 400 with its error.
template <typename Read, typename Workflow, typename Success>
void run_workflow(const ServiceContext& context, const char* route, const HttpRequest& request,
                  HttpResponse& response, Read&& read, Workflow&& workflow, Success&& success) {
  try {
    read(TJsonBody(request.Body));
  } catch (const EBodyError& error) {
    response.Status(400);
    return response.Send(error.what());
  }
  std::unique_ptr<model::TSat> sat = open_sat(context, route, response);
  if (!sat) return;
  try {
    sat->TravaSAT = &context.TravaSAT;
    sat->Diario = context.Diario.get();
    std::string erro = workflow(*sat);
    if (!erro.empty()) {
      response.Status(400);
      return response.Send(erro);
    }
    response.Status(201);
    response.Send(success(*sat));
  } catch (const std::exception& error) {
    response.Status(400);
    response.Send(error.what());
  }
}

// A workflow on the sale of the body {"codmov": N, "empresa": "E"}: `workflow` gives its
// error text ("" when none); the answer of success names the sale with `status`.
template <typename Workflow>
void run_sale_workflow(const ServiceContext& context, const char* route, const HttpRequest& request,
                       HttpResponse& response, const char* status, Workflow&& workflow) {
  model::TPedido pedido;
  run_workflow(
      context, route, request, response,
      [&](const TJsonBody& body) {
        pedido = {body.Integer("codmov", 0), body.Text("empresa", "1"),
                  body.Text("justificativa", "")};
      },
      [&](model::TSat& sat) { return workflow(sat, pedido); },
      [&](model::TSat&) {
        return nlohmann::ordered_json{{"Status", status},
                                      {"Codmov", std::to_string(pedido.Codmov)},
                                      {"Codemp", pedido.Empresa}};
      });
}

}  // namespace

void RegistrarSAT(const ServiceContext& context, const HttpRequest& request,
                  HttpResponse& response) {
  constexpr char kRoute[] = "POST /Sat";
  run_sale_workflow(context, kRoute, request, response, "201",
                    [&](model::TSat& sat, const model::TPedido& pedido) {
                      sat.CriarDataModule();
                      std::string erro;
                      if (!sat.PreparaSat(erro, pedido)) report(kRoute, erro);
                      return erro;
                    });
}

void CancelarSAT(const ServiceContext& context, const HttpRequest& request,
                 HttpResponse& response) {
  constexpr char kRoute[] = "POST /Sat/Cancelamento";
  run_sale_workflow(context, kRoute, request, response, "Cancelado",
                    [&](model::TSat& sat, const model::TPedido& pedido) {
                      std::string erro;
                      try {
                        erro = sat.CancelaSat(pedido);
                      } catch (...) {
                        erro = base::Mensagem(std::current_exception());
                      }
                      if (!erro.empty()) report(kRoute, erro);
                      return erro;
                    });
}

void ImprimirSAT(const ServiceContext& context, const HttpRequest& request,
                 HttpResponse& response) {
  constexpr char kRoute[] = "POST /Sat/Impressao";
  int32_t codmov = 0;
  run_workflow(
      context, kRoute, request, response,
      [&](const TJsonBody& body) { codmov = body.Integer("codmov", 0); },
      [&](model::TSat& sat) {
        sat.CriarDataModule();
        std::string erro;
        if (!sat.ImprimirSat(erro, codmov)) report(kRoute, erro);
        return erro;
      },
      [&](model::TSat&) {
        return nlohmann::ordered_json{{"Status", "Impresso"},
                                      {"CODIGO_MOVTO", std::to_string(codmov)}};
      });
}

void ConectarSAT(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  test_connection(context, "GET /Sat/ConexaoBD", response);
}

void StatusSAT(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  test_connection(context, "GET /Sat/ConexaoSAT", response);
}

void Atualizar(const ServiceContext& context, const HttpRequest&, HttpResponse& response) {
  try {
    context.Update->Run(context.WorkingFolder);
  } catch (const update::UpdateError& error) {
    response.Status(500);
    return response.Send(error.what());
  }
  response.Status(201);
  response.Send(nlohmann::ordered_json{{"Status", "Atualizado"}});
  // The new executable probes the port while this process still listens, so it waits
  // through its start-up pause rather than racing this process's end.
  response.AfterSent([] {
    std::this_thread::sleep_for(kHandOverDelay);
    FecharCMD();
  });
}

void RecuperarEmissoes(const ServiceContext& context) {
  journal::TDiario& diario = *context.Diario;
  bool pendentes = false;
  try {
    pendentes = !diario.Pendentes().empty();
  } catch (const journal::EDiario&) {
    return;  // the health report and every issue say why
  }
  if (pendentes) {
    const std::string erro_anterior = diario.UltimaRecuperacao().Erro;
    journal::TRecuperacao recuperacao;
    {
      std::lock_guard dispositivo(context.TravaSAT);
      recuperacao = model::RecuperarEmissoes(context.WorkingFolder, ambiente(context), diario);
    }
    // A failure that repeats every round is written once.
    if (!recuperacao.Erro.empty() && recuperacao.Erro != erro_anterior)
      report("Recuperação do diário", recuperacao.Erro);
  }
  // Outside the device lock: the offline notes' transmission and the customers' mails
  // still owed.
  model::TransmitirContingencias(context.WorkingFolder, ambiente(context), diario);
  model::EnviarEmailsDevidos(context.WorkingFolder, ambiente(context), diario,
                             context.IntervaloEmail);
}

void FecharCMD() { platform::EndOwnProcess(0); }

void Registry(HttpServer& server, const ServiceContext& context) {
  auto bind =
      [&context](void (*handler)(const ServiceContext&, const HttpRequest&, HttpResponse&)) {
        return [&context, handler](const HttpRequest& request, HttpResponse& response) {
          handler(context, request, response);
        };
      };
  server.Post("/Sat", bind(RegistrarSAT));
  server.Get("/Sat/ConexaoBD", bind(ConectarSAT));
  server.Get("/Sat/ConexaoSAT", bind(StatusSAT));
  server.Post("/Sat/Impressao", bind(ImprimirSAT));
  server.Post("/Sat/Cancelamento", bind(CancelarSAT));
  // It ends the process: a HEAD must not run it.
  server.Get("/Atualizar", bind(Atualizar), HeadRequests::Refused);
  server.Get("/Sat/Saude", bind(SaudeSAT));
}

}  // namespace tarvik::service
