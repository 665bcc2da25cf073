#include "service/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvik::service {
namespace {

// One thread per client connection, as the callers expect; shutdown waits for all.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
    }
    std::thread([this, task = std::move(task)] {
      task();
      std::lock_guard<std::mutex> lock(mutex_);
      if (--running_ == 0) idle_.notify_all();
    }).detach();
  }

  void shutdown() override {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

bool declares_json(const HttpRequest& request) {
  bool has_body_method =
      request.Method == "POST" || request.Method == "PUT" || request.Method == "PATCH";
  return has_body_method && request.ContentType.find("application/json") != std::string::npos;
}

const char* status_text(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Application Error";
    default: return "Error";
  }
}

}  // namespace

void HttpResponse::Send(std::string text) { body_ = std::move(text); }

void HttpResponse::Send(nlohmann::json content) {
  body_ = content.dump();
  content_type_ = "application/json; charset=UTF-8";
}

struct HttpServer::Impl {
  HttpServerOptions options;
  httplib::Server server;
  // path -> method -> handler
  std::map<std::string, std::map<std::string, HttpHandler>> routes;
  std::atomic<int> listen_socket{-1};
  int port = 0;

  void Dispatch(const httplib::Request& in, httplib::Response& out) const {
    HttpRequest request{in.method, in.path, in.get_header_value("Content-Type"), in.body};
    HttpResponse response;
    Route(request, response);
    out.status = response.StatusCode();
    if (!response.AfterSentTask()) {
      return out.set_content(response.BodyText(), response.ContentType().c_str());
    }
    // The library releases a content provider once it has written the answer.
    auto body = std::make_shared<std::string>(response.BodyText());
    auto task = std::make_shared<std::function<void()>>(response.AfterSentTask());
    out.set_content_provider(
        body->size(), response.ContentType(),
        [body](size_t offset, size_t length, httplib::DataSink& sink) {
          return sink.write(body->data() + offset, length);
        },
        [task](bool) {
          if (auto run = std::exchange(*task, nullptr)) run();
        });
  }

  void Route(const HttpRequest& request, HttpResponse& response) const {
    auto path = routes.find(request.Path);
    if (path == routes.end()) return Fail(response, 404);
    std::string method = request.Method == "HEAD" ? "GET" : request.Method;
    auto handler = path->second.find(method);
    if (handler == path->second.end()) return Fail(response, 405);
    if (declares_json(request) && !request.Body.empty() &&
        !nlohmann::json::accept(request.Body)) {
      response.Status(400);
      return response.Send("Invalid JSON");
    }
    try {
      handler->second(request, response);
    } catch (...) {
      if (response.StatusCode() < 400) Fail(response, 500);
    }
  }

  static void Fail(HttpResponse& response, int status) {
    response.Status(status);
    response.Send(status_text(status));
  }
};

HttpServer::HttpServer(HttpServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  httplib::Server& server = impl_->server;
  server.new_task_queue = [] { return new ThreadPerConnection; };
  server.set_payload_max_length(options.MaxBodyBytes);
  server.set_tcp_nodelay(true);  // answers go out in two writes; no 40 ms stall
  // Exclusive use of the port (no SO_REUSEPORT): a second process must fail to listen.
  server.set_socket_options([impl = impl_.get()](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    impl->listen_socket = socket;
  });
  auto dispatch = [impl = impl_.get()](const httplib::Request& in, httplib::Response& out) {
    impl->Dispatch(in, out);
  };
  // Routing is ours (404 and 405 need the whole table); the library only reads requests.
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Options(".*", dispatch);
  // Answers the framework makes without a handler (413 on a body that is too big).
  server.set_error_handler([](const httplib::Request&, httplib::Response& out) {
    if (out.body.empty()) out.set_content(status_text(out.status), "text/plain; charset=UTF-8");
  });
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Get(const std::string& path, HttpHandler handler) {
  impl_->routes[path]["GET"] = std::move(handler);
}

void HttpServer::Post(const std::string& path, HttpHandler handler) {
  impl_->routes[path]["POST"] = std::move(handler);
}

bool HttpServer::Bind(const std::string& host, int port) {
  errno = 0;
  int bound = port == 0 ? impl_->server.bind_to_any_port(host)
                        : (impl_->server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    int error = errno;
    listen_error_ = std::string("ESocketError: Não foi possível escutar em ") + host + ":" +
                    std::to_string(port) + ": " +
                    (error ? std::strerror(error) : "falha desconhecida");
    return false;
  }
  impl_->port = bound;
  // The library listens with its own backlog; a second listen() sets ours.
  ::listen(impl_->listen_socket, impl_->options.Backlog);
  return true;
}

int HttpServer::BoundPort() const { return impl_->port; }

void HttpServer::Serve() { impl_->server.listen_after_bind(); }

void HttpServer::Stop() {
  if (impl_->server.is_running()) impl_->server.stop();
}

}  // namespace tarvik::service
