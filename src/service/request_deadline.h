// Slow clients cannot hold a connection for long: each request must arrive whole (headers
// and body) within a limit of its connection's start or of the previous answer, however
// steadily its bytes trickle in. A watcher thread shuts down the socket of a connection
// past its deadline; the server then closes it as a client that went away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/listen_socket.h"

namespace tarvik::service {

class RequestDeadlines {
 public:
  // A zero limit watches nothing.
  explicit RequestDeadlines(std::chrono::milliseconds limit);
  ~RequestDeadlines();
  RequestDeadlines(const RequestDeadlines&) = delete;
  RequestDeadlines& operator=(const RequestDeadlines&) = delete;

  // `connection` identifies a connection from Opened until Closed; `socket` is its socket.
  void Opened(const void* connection, platform::SocketHandle socket);
  void Closed(const void* connection);
  // The request has arrived whole: its handling has no deadline.
  void Received(const void* connection);
  // The answer is out: the next request on the connection starts its clock.
  void Answered(const void* connection);

 private:
  using Clock = std::chrono::steady_clock;
  struct Watched {
    platform::ConnectionSocket socket;
    Clock::time_point deadline;  // max(): not watched
  };
  void Watch();

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<const void*, Watched> connections_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace tarvik::service
