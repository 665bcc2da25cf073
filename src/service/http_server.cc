#include "service/http_server.h"

#include <microhttpd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <system_error>

#include "platform/listen_socket.h"
#include "service/request_deadline.h"

namespace tarvik::service {
namespace {

bool declares_json(const HttpRequest& request) {
  bool has_body_method =
      request.Method == "POST" || request.Method == "PUT" || request.Method == "PATCH";
  return has_body_method && request.ContentType.find("application/json") != std::string::npos;
}

const char* status_text(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 500:
      return "Internal Application Error";
    default:
      return "Error";
  }
}

constexpr char kTextType[] = "text/plain; charset=UTF-8";
constexpr char kUnknownError[] = "erro desconhecido";  // what a non-std exception says

void fail(HttpResponse& response, int status) {
  response.Status(status);
  response.Send(status_text(status));
}

// An error that no handler answered goes to standard error (the service keeps no log
// file), one line with the request's method and path. Built in a buffer of its own and
// never throwing, so that even a bad_alloc is told; a longer line is cut.
void report(const char* method, const char* path, const char* text) noexcept {
  char line[4096];
  int size = std::snprintf(line, sizeof(line), "%s %s: %s\n", method, path, text);
  if (size <= 0) return;
  size = std::min(size, static_cast<int>(sizeof(line)) - 1);
  std::replace_if(
      line, line + size - 1, [](char c) { return c == '\r' || c == '\n'; }, ' ');
  line[size - 1] = '\n';
  try {
    std::cerr.write(line, size).flush();
  } catch (...) {  // a standard error that cannot be written has nothing more to tell
  }
}

// What one request has received so far, kept between the library's calls.
struct PendingRequest {
  std::string body;
  int refused = 0;     // 413 or 500: answered so, without running a handler
  std::string method;  // kept for the after-sent task's errors
  std::string path;
  std::function<void()> after_sent;  // the handler's, run once the answer is out
};

std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// The library copies the body, or keeps a pointer to `persistent` text.
MHD_Result queue(MHD_Connection* connection, int status, const char* content_type, const char* body,
                 size_t size, MHD_ResponseMemoryMode memory) {
  MHD_Response* response = MHD_create_response_from_buffer(size, const_cast<char*>(body), memory);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, content_type);
  MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result queue(MHD_Connection* connection, const HttpResponse& answer) {
  const std::string& body = answer.BodyText();
  return queue(connection, answer.StatusCode(), answer.ContentType().c_str(), body.data(),
               body.size(), MHD_RESPMEM_MUST_COPY);
}

// The framework's own answer, from static text: it needs no memory of this process.
MHD_Result queue(MHD_Connection* connection, int status) {
  const char* text = status_text(status);
  return queue(connection, status, kTextType, text, std::strlen(text), MHD_RESPMEM_PERSISTENT);
}

std::string socket_error(const std::string& host, int port, const std::error_code& error) {
  return "ESocketError: Não foi possível escutar em " + host + ":" + std::to_string(port) + ": " +
         error.message();
}

}  // namespace

void HttpResponse::Send(std::string text) { body_ = std::move(text); }

void HttpResponse::Send(const nlohmann::ordered_json& content) {
  body_ = content.dump();
  content_type_ = "application/json; charset=UTF-8";
}

struct HttpServer::Impl {
  HttpServerOptions options;
  // path -> method -> handler
  std::map<std::string, std::map<std::string, HttpHandler>> routes;
  std::unique_ptr<platform::ListenSocket> listen_socket;
  MHD_Daemon* daemon = nullptr;
  std::unique_ptr<RequestDeadlines> deadlines;

  std::mutex mutex;
  std::condition_variable changed;
  bool stop_requested = false;  // kept: a Stop() before Serve() is not lost
  int handlers_running = 0;

  // Counts a handler running for Serve(), which lets the running ones answer before it ends.
  class Running {
   public:
    explicit Running(Impl& impl) : impl_(impl) {
      std::lock_guard<std::mutex> lock(impl_.mutex);
      ++impl_.handlers_running;
    }
    ~Running() {
      std::lock_guard<std::mutex> lock(impl_.mutex);
      --impl_.handlers_running;
      impl_.changed.notify_all();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    Impl& impl_;
  };

  void Route(const HttpRequest& request, HttpResponse& response) {
    auto path = routes.find(request.Path);
    if (path == routes.end()) return fail(response, 404);
    auto handler = path->second.find(request.Method);
    if (handler == path->second.end()) return fail(response, 405);
    // A body declared as JSON must parse; an empty one does not.
    if (declares_json(request) && !nlohmann::json::accept(request.Body)) {
      response.Status(400);
      return response.Send("Invalid JSON");
    }
    Running running(*this);
    handler->second(request, response);
  }

  // An error escaped while the request was served: the caller gets 500, unless the
  // handler had already chosen a failure of its own, and standard error gets the text.
  static MHD_Result Escaped(MHD_Connection* connection, const char* method, const char* url,
                            const char* text, const HttpResponse& answer) {
    report(method, url, text);
    if (answer.StatusCode() >= 400) return queue(connection, answer);
    return queue(connection, 500);
  }

  MHD_Result Answer(MHD_Connection* connection, const char* method, const char* url,
                    PendingRequest& pending) {
    HttpResponse answer;
    try {
      pending.method = method;
      pending.path = url;
      HttpRequest request{method, url, header(connection, MHD_HTTP_HEADER_CONTENT_TYPE),
                          std::move(pending.body)};
      Route(request, answer);
    } catch (const std::exception& error) {
      return Escaped(connection, method, url, error.what(), answer);
    } catch (...) {
      return Escaped(connection, method, url, kUnknownError, answer);
    }
    pending.after_sent = answer.TakeAfterSent();
    return queue(connection, answer);
  }

  // Keeps a piece of the body; past the limit, or out of memory, the body is dropped
  // and the rest of it read and thrown away.
  void Append(const char* method, const char* url, PendingRequest& pending, const char* data,
              size_t size) {
    if (pending.refused) return;
    if (pending.body.size() + size > options.MaxBodyBytes) {
      pending.refused = 413;
    } else {
      try {
        pending.body.append(data, size);
        return;
      } catch (const std::exception& error) {
        report(method, url, error.what());
        pending.refused = 500;
      }
    }
    std::string().swap(pending.body);
  }

  // The library calls this first with the headers, then once per piece of the body,
  // and last with no data: the request is answered on that last call. Nothing may
  // escape into the library.
  static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload_data,
                           size_t* upload_data_size, void** state) {
    Impl& impl = *static_cast<Impl*>(self);
    auto* pending = static_cast<PendingRequest*>(*state);
    if (!pending) {
      pending = new (std::nothrow) PendingRequest;
      *state = pending;
      const char* length =
          MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
      int refused = 0;
      if (!pending) {
        report(method, url, "std::bad_alloc");
        refused = 500;
      } else if (length && std::strtoull(length, nullptr, 10) > impl.options.MaxBodyBytes) {
        refused = 413;
      }
      if (!refused) return MHD_YES;
      impl.deadlines->Received(connection);  // refused before a byte of the body is read
      return queue(connection, refused);
    }
    if (*upload_data_size != 0) {
      impl.Append(method, url, *pending, upload_data, *upload_data_size);
      *upload_data_size = 0;
      return MHD_YES;
    }
    impl.deadlines->Received(connection);
    if (pending->refused) return queue(connection, pending->refused);
    return impl.Answer(connection, method, url, *pending);
  }

  // The library calls this once the answer is written (or the connection failed).
  static void Completed(void* self, MHD_Connection* connection, void** state,
                        MHD_RequestTerminationCode) {
    static_cast<Impl*>(self)->deadlines->Answered(connection);
    std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(*state));
    *state = nullptr;
    if (!pending || !pending->after_sent) return;
    try {
      pending->after_sent();
    } catch (const std::exception& error) {
      report(pending->method.c_str(), pending->path.c_str(), error.what());
    } catch (...) {
      report(pending->method.c_str(), pending->path.c_str(), kUnknownError);
    }
  }

  static void Connection(void* self, MHD_Connection* connection, void**,
                         MHD_ConnectionNotificationCode code) {
    RequestDeadlines& deadlines = *static_cast<Impl*>(self)->deadlines;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) return deadlines.Closed(connection);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    try {
      if (info) deadlines.Opened(connection, info->connect_fd);
    } catch (...) {  // out of memory: the connection is served unwatched
    }
  }
};

HttpServer::HttpServer(HttpServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}

HttpServer::~HttpServer() {
  Stop();
  if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
  impl_->listen_socket.reset();
}

void HttpServer::Get(const std::string& path, HttpHandler handler, HeadRequests head) {
  auto& methods = impl_->routes[path];
  if (head == HeadRequests::AnsweredAsGet)
    methods["HEAD"] = handler;
  else
    methods.erase("HEAD");
  methods["GET"] = std::move(handler);
}

void HttpServer::Post(const std::string& path, HttpHandler handler) {
  impl_->routes[path]["POST"] = std::move(handler);
}

bool HttpServer::Bind(const std::string& host, int port) {
  std::error_code error;
  auto socket = platform::ListenSocket::Open(host, port, impl_->options.Backlog, error);
  if (!socket) {
    listen_error_ = socket_error(host, port, error);
    return false;
  }
  impl_->listen_socket = std::move(socket);
  return true;
}

int HttpServer::BoundPort() const {
  return impl_->listen_socket ? impl_->listen_socket->Port() : 0;
}

void HttpServer::Serve() {
  Impl& impl = *impl_;
  const HttpServerOptions& o = impl.options;
  impl.deadlines =
      std::make_unique<RequestDeadlines>(std::chrono::seconds(o.RequestDeadlineSeconds));
  impl.daemon = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr,
      nullptr, &Impl::Access, &impl, MHD_OPTION_LISTEN_SOCKET,
      impl.listen_socket ? static_cast<MHD_socket>(impl.listen_socket->Handle())
                         : MHD_INVALID_SOCKET,
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(o.MaxConnections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, 0u, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(o.IdleTimeoutSeconds), MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed,
      &impl, MHD_OPTION_NOTIFY_CONNECTION, &Impl::Connection, &impl, MHD_OPTION_END);
  if (!impl.daemon) {
    listen_error_ =
        socket_error("", BoundPort(), std::error_code(errno ? errno : EIO, std::system_category()));
    return;
  }
  std::unique_lock<std::mutex> lock(impl.mutex);
  impl.changed.wait(lock, [&] { return impl.stop_requested; });
  // Stop taking connections, let the running handlers answer, then end.
  MHD_quiesce_daemon(impl.daemon);
  impl.changed.wait(lock, [&] { return impl.handlers_running == 0; });
  lock.unlock();
  MHD_stop_daemon(impl.daemon);
  impl.daemon = nullptr;
}

void HttpServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->stop_requested = true;
  impl_->changed.notify_all();
}

}  // namespace tarvik::service
