// The HTTP framework adapter (GNU libmicrohttpd, a thread per connection): routes by method and
// path, the JSON middleware, the framework's own answers (400 "Invalid JSON", 404, 405, 413, 500)
// and Listen. No error of a handler or of the server's own work ends the process: it becomes
// a 500 and a line on standard error.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tarvik::service {

struct HttpRequest {
  std::string Method;
  std::string Path;
  std::string ContentType;
  std::string Body;  // the bytes received, UTF-8 by contract
};

class HttpResponse {
 public:
  // A bare text answer (failures): the text as it stands.
  void Send(std::string text);
  void Send(const char* text) { Send(std::string(text)); }
  // A JSON answer (successes): members in the order given, written compactly with the
  // JSON content type.
  void Send(const nlohmann::ordered_json& content);
  void Status(int status) { status_ = status; }
  // Runs `task` once, on the connection's thread, after the answer has been written to
  // the connection (or writing it failed).
  void AfterSent(std::function<void()> task) { after_sent_ = std::move(task); }

  int StatusCode() const { return status_; }
  const std::string& BodyText() const { return body_; }
  const std::string& ContentType() const { return content_type_; }
  // Moves the task out; a move cannot throw, so taking it costs no answer.
  std::function<void()> TakeAfterSent() { return std::move(after_sent_); }

 private:
  int status_ = 200;
  std::string body_;
  std::string content_type_ = "text/plain; charset=UTF-8";
  std::function<void()> after_sent_;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// What a HEAD on a GET route gets. A route whose handler does more than answer (it
// changes or ends something) refuses HEAD, which clients and proxies send freely.
enum class HeadRequests {
  AnsweredAsGet,  // the GET's answer without its body
  Refused,        // 405
};

struct HttpServerOptions {
  // A burst of connections waits in the listen queue; a short queue makes the kernel
  // answer the overflow with SYN cookies, some of which fail and reset the client.
  int Backlog = 1024;
  // Larger bodies get 413 and are never parsed; a declared length over it is refused
  // before a byte is read. Small: every connection may be buffering one.
  size_t MaxBodyBytes = 64 << 10;
  int MaxConnections = 2048;        // connections served at once; more are refused
  int IdleTimeoutSeconds = 15;      // a client silent this long is dropped
  int RequestDeadlineSeconds = 30;  // a request not whole this long after its start is dropped
};

// Serves each client connection on a thread of its own.
class HttpServer {
 public:
  explicit HttpServer(HttpServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Registers GET `path`, and HEAD `path` as `head` says.
  void Get(const std::string& path, HttpHandler handler,
           HeadRequests head = HeadRequests::AnsweredAsGet);
  void Post(const std::string& path, HttpHandler handler);

  // Binds host:port (port 0 picks a free one) and starts listening. Returns false
  // with ListenError() set ("kind: message") when that fails.
  bool Bind(const std::string& host, int port);
  int BoundPort() const;
  // Serves until Stop(); returns when the running handlers have answered. A Stop()
  // that comes before Serve() makes Serve() return at once.
  void Serve();
  void Stop();

  const std::string& ListenError() const { return listen_error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string listen_error_;
};

}  // namespace tarvik::service
