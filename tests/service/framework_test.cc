// What callers see of the HTTP framework: routing answers, the JSON middleware,
// body limits and errors escaping a handler.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <iostream>
#include <new>
#include <sstream>
#include <thread>

#include "service_fixture.h"

namespace tarvik {
namespace {

using testutil::ServedRoutes;

// Sends `request` as it stands and returns all the server answers until it closes the
// connection, or what came before a 3 s silence.
std::string RawExchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) answer.append(buffer, n);
  }
  close(fd);
  return answer;
}

// The status of a raw answer and its body, what follows the blank line.
std::pair<std::string, std::string> StatusAndBody(const std::string& answer) {
  size_t blank = answer.find("\r\n\r\n");
  if (answer.size() < 12 || blank == std::string::npos) return {"", answer};
  return {answer.substr(9, 3), answer.substr(blank + 4)};
}

// What this process writes to standard error while it lives.
class StandardErrorText {
 public:
  StandardErrorText() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~StandardErrorText() { std::cerr.rdbuf(previous_); }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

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

// HEAD gets the GET's answer without its body on the routes that only answer; the update,
// which ends the process, refuses it (the self-update test shows it then runs nothing).
TEST(Framework, HeadIsAnsweredAsGetOnlyWhereItChangesNothing) {
  ServedRoutes service;  // no INI: the database routes fail alike for GET and HEAD
  auto client = service.Client();
  for (const char* path : {"/Sat/ConexaoBD", "/Sat/ConexaoSAT", "/Sat/Saude"}) {
    SCOPED_TRACE(path);
    auto get = client.Get(path);
    auto head = client.Head(path);
    ASSERT_TRUE(get);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, get->status);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(head->get_header_value("Content-Type"), get->get_header_value("Content-Type"));
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size()));
  }
  struct Case {
    const char* path;
    int status;
  } refused[] = {{"/Atualizar", 405}, {"/Sat", 405}, {"/Sat/Impressao", 405}, {"/Nada", 404}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    auto head = client.Head(c.path);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, c.status);
    EXPECT_EQ(head->body, "");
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

// curl -X POST sends neither a body nor a length: the request has no body and is
// answered at once, as any other.
TEST(Framework, PostsWithoutABodyAreAnsweredAtOnce) {
  ServedRoutes service;
  struct Case {
    const char* request;
    const char* status;
    const char* body;
  } cases[] = {
      {"POST /Sat/ConexaoBD HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "405",
       "Method Not Allowed"},
      {"POST /Nada HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "404", "Not Found"},
      {"POST /Sat/ConexaoBD HTTP/1.0\r\n\r\n", "405", "Method Not Allowed"},
      // Declared as JSON but empty: a body that does not parse.
      {"POST /Sat HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Content-Length: 0\r\nConnection: close\r\n\r\n",
       "400", "Invalid JSON"},
      {"POST /Sat HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Connection: close\r\n\r\n",
       "400", "Invalid JSON"},
  };
  for (const Case& c : cases) {
    std::string answer = RawExchange(service.Port(), c.request);
    EXPECT_EQ(answer.substr(0, 5) + answer.substr(8, 4), std::string("HTTP/ ") + c.status)
        << c.request << "\n"
        << answer;
    EXPECT_TRUE(answer.size() >= std::strlen(c.body) &&
                answer.compare(answer.size() - std::strlen(c.body), std::string::npos, c.body) == 0)
        << answer;
  }
}

TEST(Framework, AStopBeforeServingIsNotLost) {
  service::HttpServer server;
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  server.Stop();
  server.Serve();  // returns at once instead of serving for ever
  SUCCEED();
}

// Whatever a handler or its after-sent task throws, out of memory and non-std values
// included, becomes a 500 (a failure the handler chose stays) and a line on standard
// error with the method and path; the server goes on serving.
TEST(Framework, ErrorsEscapingAHandler) {
  using service::HttpRequest;
  using service::HttpResponse;
  std::atomic<int> tasks_run{0};
  struct Case {
    const char* path;
    service::HttpHandler handler;
    int status;
    const char* body;
    const char* logged;
  } cases[] = {
      {"/falha", [](const HttpRequest&, HttpResponse&) { throw std::runtime_error("boom"); }, 500,
       "Internal Application Error", "GET /falha: boom\n"},
      {"/falha-400",
       [](const HttpRequest&, HttpResponse& response) {
         response.Status(400);
         response.Send("erro do fluxo");
         throw std::runtime_error("boom\r\ndepois");
       },
       400, "erro do fluxo", "GET /falha-400: boom  depois\n"},
      {"/sem-memoria", [](const HttpRequest&, HttpResponse&) { throw std::bad_alloc(); }, 500,
       "Internal Application Error", "GET /sem-memoria: std::bad_alloc\n"},
      {"/inteiro", [](const HttpRequest&, HttpResponse&) { throw 42; }, 500,
       "Internal Application Error", "GET /inteiro: erro desconhecido\n"},
      // Text from outside that is not UTF-8 cannot be written as JSON.
      {"/json",
       [](const HttpRequest&, HttpResponse& response) {
         response.Status(201);
         response.Send(nlohmann::ordered_json{{"Status", "\xff"}});
       },
       500, "Internal Application Error", "GET /json: [json.exception.type_error.316]"},
      // A handler that fails leaves no task to run after its answer.
      {"/falha-com-tarefa",
       [&](const HttpRequest&, HttpResponse& response) {
         response.Status(201);
         response.AfterSent([&] { ++tasks_run; });
         throw std::runtime_error("antes de responder");
       },
       500, "Internal Application Error", "GET /falha-com-tarefa: antes de responder\n"},
      {"/tarefa-falha",
       [](const HttpRequest&, HttpResponse& response) {
         response.Status(201);
         response.Send("feito");
         response.AfterSent([] { throw std::bad_alloc(); });
       },
       201, "feito", "GET /tarefa-falha: std::bad_alloc\n"},
  };
  StandardErrorText standard_error;
  {
    service::HttpServer server;
    for (const Case& c : cases) server.Get(c.path, c.handler);
    server.Get("/ok", [](const HttpRequest&, HttpResponse& response) { response.Send("ok"); });
    ASSERT_TRUE(server.Bind("127.0.0.1", 0));
    std::thread serving([&] { server.Serve(); });
    httplib::Client client("127.0.0.1", server.BoundPort());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      auto result = client.Get(c.path);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, c.status);
      EXPECT_EQ(result->body, c.body);
      auto still = client.Get("/ok");
      ASSERT_TRUE(still);
      EXPECT_EQ(still->body, "ok");
    }
    server.Stop();
    serving.join();
  }
  const std::string logged = standard_error.Text();
  for (const Case& c : cases) EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  EXPECT_EQ(tasks_run, 0);
}

// Bodies up to 64 KiB reach the handler, with a declared length or in chunks; one byte
// more is refused, and unread when the declared length says so.
TEST(Framework, TheBodyLimitIs64KiB) {
  constexpr size_t kLimit = 64 * 1024;
  service::HttpServer server;
  server.Post("/eco", [](const service::HttpRequest& request, service::HttpResponse& response) {
    response.Status(201);
    response.Send(std::to_string(request.Body.size()));
  });
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  std::thread serving([&] { server.Serve(); });
  const std::string headers =
      "POST /eco HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Connection: close\r\n";
  auto json_of_size = [](size_t size) { return "[" + std::string(size - 2, ' ') + "]"; };
  auto declared = [&](size_t size) {
    return headers + "Content-Length: " + std::to_string(size) + "\r\n\r\n" + json_of_size(size);
  };
  auto chunked = [&](size_t size) {
    const std::string body = json_of_size(size);
    std::string request = headers + "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += 4096) {
      const std::string chunk = body.substr(at, 4096);
      std::ostringstream length;
      length << std::hex << chunk.size();
      request += length.str() + "\r\n" + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
  };
  struct Case {
    const char* name;
    std::string request;
    std::string status;
    std::string body;
  } cases[] = {
      {"declared, at the limit", declared(kLimit), "201", std::to_string(kLimit)},
      {"chunked, at the limit", chunked(kLimit), "201", std::to_string(kLimit)},
      {"chunked, one byte over", chunked(kLimit + 1), "413", "Payload Too Large"},
      // The answer comes from the declared length alone: the client sends none of the body.
      {"declared, one byte over",
       headers + "Content-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n[[[", "413",
       "Payload Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusAndBody(RawExchange(server.BoundPort(), c.request)),
              std::make_pair(c.status, c.body));
  }
  server.Stop();
  serving.join();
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
    response.Send(nlohmann::ordered_json{{"Status", "Atualizado"}});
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
