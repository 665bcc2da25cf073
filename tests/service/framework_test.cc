// What callers see of the HTTP framework: routing answers, the JSON middleware,
// body limits and errors escaping a handler.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "service_fixture.h"

namespace tarvik {
namespace {

using testutil::ServedRoutes;

TEST(Framework, UnknownPathsAndWrongMethods) {
  ServedRoutes service;
  auto client = service.Client();
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"POST", "/Sat/ConexaoBD", 405, "Method Not Allowed"},
      {"POST", "/Sat/ConexaoSAT", 405, "Method Not Allowed"},
      {"GET", "/Sat/Nada", 404, "Not Found"},
      {"GET", "/sat/conexaobd", 404, "Not Found"},
      {"POST", "/", 404, "Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto result = std::string(c.method) == "GET" ? client.Get(c.path)
                                                 : client.Post(c.path, "{}", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body, c.body);
  }
}

// A route of its own shows the middleware stops a broken JSON body before the handler.
TEST(Framework, JsonMiddlewareRefusesBrokenBodies) {
  service::HttpServer server;
  std::atomic<int> calls{0};
  server.Post("/eco", [&](const service::HttpRequest& request, service::HttpResponse& response) {
    ++calls;
    response.Status(201);
    response.Send(request.Body);
  });
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", server.BoundPort());

  auto broken = client.Post("/eco", "{\"codmov\": ", "application/json");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 400);
  EXPECT_EQ(broken->body, "Invalid JSON");
  EXPECT_EQ(calls, 0);

  auto valid = client.Post("/eco", R"({"codmov": 1})", "application/json; charset=UTF-8");
  ASSERT_TRUE(valid);
  EXPECT_EQ(valid->status, 201);
  // Without a JSON content type the middleware leaves the body to the handler.
  auto plain = client.Post("/eco", "codmov=1", "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 201);
  EXPECT_EQ(plain->body, "codmov=1");
  EXPECT_EQ(calls, 2);

  server.Stop();
  serving.join();
}

TEST(Framework, ErrorsEscapingAHandler) {
  service::HttpServer server;
  server.Get("/falha", [](const service::HttpRequest&, service::HttpResponse&) {
    throw std::runtime_error("boom");
  });
  server.Get("/falha-400", [](const service::HttpRequest&, service::HttpResponse& response) {
    response.Status(400);
    response.Send("erro do fluxo");
    throw std::runtime_error("boom");
  });
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", server.BoundPort());
  auto result = client.Get("/falha");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 500);
  EXPECT_EQ(result->body, "Internal Application Error");
  result = client.Get("/falha-400");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
  EXPECT_EQ(result->body, "erro do fluxo");
  server.Stop();
  serving.join();
}

TEST(Framework, HugeBodiesAreRefusedUnread) {
  ServedRoutes service;
  auto client = service.Client();
  std::string huge((1 << 20) + 1, '[');  // would also be invalid JSON
  auto result = client.Post("/Sat/ConexaoBD", huge, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
}

// The task handed to AfterSent runs once, and only once the caller has the answer: it
// waits for the client to say so, which it could not if it ran before the write.
TEST(Framework, AfterSentTaskRunsOnceTheAnswerIsWritten) {
  service::HttpServer server;
  std::promise<void> client_has_answer;
  std::shared_future<void> answered = client_has_answer.get_future().share();
  std::atomic<int> runs{0};
  std::promise<bool> task_saw_answer;
  server.Get("/fim", [&](const service::HttpRequest&, service::HttpResponse& response) {
    response.Status(201);
    response.Send(nlohmann::json{{"Status", "Atualizado"}});
    response.AfterSent([&] {
      if (++runs == 1)
        task_saw_answer.set_value(answered.wait_for(std::chrono::seconds(5)) ==
                                  std::future_status::ready);
    });
  });
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", server.BoundPort());
  client.set_read_timeout(2, 0);

  auto result = client.Get("/fim");
  client_has_answer.set_value();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 201);
  EXPECT_EQ(result->body, R"({"Status":"Atualizado"})");
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=UTF-8");
  EXPECT_TRUE(task_saw_answer.get_future().get());
  server.Stop();
  serving.join();
  EXPECT_EQ(runs, 1);
}

TEST(Framework, TheListenErrorNamesItsKind) {
  service::HttpServer first, second;
  ASSERT_TRUE(first.Bind("127.0.0.1", 0));
  EXPECT_FALSE(second.Bind("127.0.0.1", first.BoundPort()));
  EXPECT_EQ(second.ListenError().rfind("ESocketError: ", 0), 0u) << second.ListenError();
  EXPECT_NE(second.ListenError().find("Address already in use"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
