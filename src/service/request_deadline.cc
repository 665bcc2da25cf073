#include "service/request_deadline.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace tarvik::service {
namespace {

sockaddr_storage peer_of(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) peer = {};
  return peer;
}

}  // namespace

RequestDeadlines::RequestDeadlines(std::chrono::milliseconds limit) : limit_(limit) {
  if (limit_.count() > 0) watcher_ = std::thread([this] { Watch(); });
}

RequestDeadlines::~RequestDeadlines() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void RequestDeadlines::Opened(const void* connection, int fd) {
  if (limit_.count() <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  connections_[connection] = {fd, peer_of(fd), Clock::now() + limit_};
  changed_.notify_all();
}

void RequestDeadlines::Closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(connection);
}

void RequestDeadlines::Received(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = connections_.find(connection);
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
        // a number reused since by another client has another peer.
        const sockaddr_storage peer = peer_of(watched.fd);
        if (std::memcmp(&peer, &watched.peer, sizeof(peer)) == 0) ::shutdown(watched.fd, SHUT_RDWR);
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
