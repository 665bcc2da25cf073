/*
 * Keeps one deadline per connection under one mutex, and a watcher thread sleeps until the
 * earliest deadline, then shuts down each socket past it. Opened and Answered set the deadline to
 * now plus the limit and wake the watcher. Received clears the deadline, and Closed forgets the
 * connection.
 */
#include "service/request_deadline.h"

#include <algorithm>

namespace tarvik::service {

RequestDeadlines::RequestDeadlines(std::chrono::milliseconds limit) : limit_(limit) {
  // With a limit of zero or less no thread starts, and Opened records nothing.
  if (limit_.count() > 0) watcher_ = std::thread([this] { Watch(); });
}

RequestDeadlines::~RequestDeadlines() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under the mutex so the watcher cannot test it and then miss the notification
    // before it waits.
    stopping_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void RequestDeadlines::Opened(const void* connection, platform::SocketHandle socket) {
  if (limit_.count() <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.insert_or_assign(connection,
                                Watched{platform::ConnectionSocket(socket), Clock::now() + limit_});
  changed_.notify_all();
}

void RequestDeadlines::Closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(connection);
}

void RequestDeadlines::Received(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = connections_.find(connection);
  // No notification is needed here: the watcher still wakes at the old deadline, finds none and
  // sleeps again.
  if (found != connections_.end()) found->second.deadline = Clock::time_point::max();
}

void RequestDeadlines::Answered(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = connections_.find(connection);
  if (found == connections_.end()) return;
  found->second.deadline = Clock::now() + limit_;
  changed_.notify_all();
}

void RequestDeadlines::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    auto next = Clock::time_point::max();
    const auto now = Clock::now();
    for (auto& [connection, watched] : connections_) {
      if (watched.deadline <= now) {
        // The server may close a socket just before it reports the connection closed;
        // the socket checks that its number was not reused since by another client.
        watched.socket.ShutDown();
        // The deadline is reset so the socket is shut down once, until Answered sets a new
        // deadline.
        watched.deadline = Clock::time_point::max();
      }
      next = std::min(next, watched.deadline);
    }
    if (next == Clock::time_point::max())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, next);
  }
}

}  // namespace tarvik::service
