/*
 * Provides raw printer ports on POSIX: a device file or a TCP connection, both non-blocking and
 * wrapped in FdPort. Each write chunk first polls for room with a deadline set afresh, so only a
 * printer that takes nothing for the time limit fails. A read gathers up to a count of bytes
 * against one overall deadline. SIGPIPE is held back during writes, so a vanished reader becomes
 * an error, and every failure throws a runtime_error naming the device or host:port.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/raw_printer.h"

namespace tarvik::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw std::runtime_error("Erro de impressão em \"" + name + "\": " + what);
}

// Rounds to tenths and uses a decimal comma. 1250 ms gives 13 tenths, "1,3 s"; 2000 ms gives 20
// tenths, "2 s".
std::string Seconds(milliseconds time) {
  const auto tenths = (time.count() + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += "," + std::to_string(tenths % 10);
  return text + " s";
}

// Never negative: past the deadline poll gets 0 and returns at once, where -1 would wait forever.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Waits for `events` on `fd` until `deadline`; false when the time ran out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    // The remaining time is recomputed on every pass, so an interrupted poll does not restart the
    // full wait.
    const int ready = ::poll(&entry, 1, RemainingMs(deadline));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the call that follows reports the error
  }
}

// A write to a device or pipe whose reader went away raises SIGPIPE, which would end
// the process; for the life of this guard it is held back and then discarded.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before the guard is noted, so the destructor does not consume it.
    fWasPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &fOld);
  }
  ~SigpipeHeld() {
    // Any SIGPIPE raised while blocked is taken off with a zero timeout before the old mask
    // returns; unblocking would otherwise deliver it.
    if (!fWasPending) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t fOld;
  bool fWasPending = false;
};

class FdPort : public TRawPrinterPort {
 public:
  FdPort(int fd, std::string name, milliseconds time_limit, bool readable, bool socket)
      : fFd(fd),
        fName(std::move(name)),
        fTimeLimit(time_limit),
        fReadable(readable),
        fSocket(socket) {}
  ~FdPort() override { ::close(fFd); }
  FdPort(const FdPort&) = delete;
  FdPort& operator=(const FdPort&) = delete;

  void Write(std::string_view bytes) override {
    SigpipeHeld held;
    while (!bytes.empty()) {
      // The deadline is set anew before each chunk. A slow printer that keeps taking some data
      // never times out; one that takes nothing for fTimeLimit does.
      if (!WaitFor(fFd, POLLOUT, Clock::now() + fTimeLimit))
        Fail(fName, "a impressora não recebe dados há " + Seconds(fTimeLimit));
      // Sockets use MSG_NOSIGNAL; device files rely on the SigpipeHeld guard.
      const ssize_t written = fSocket ? ::send(fFd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                      : ::write(fFd, bytes.data(), bytes.size());
      if (written < 0) {
        // A full non-blocking descriptor or an interrupted call goes back to polling.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        Fail(fName, std::string("falha ao enviar: ") + std::strerror(errno));
      }
      bytes.remove_prefix(std::size_t(written));
    }
  }

  std::string Read(std::size_t count, milliseconds wait) override {
    std::string answer;
    if (!fReadable) return answer;
    const auto deadline = Clock::now() + wait;
    char buffer[64];
    // One deadline covers the whole read: the loop ends once count bytes have arrived or `wait`
    // has passed.
    while (answer.size() < count && WaitFor(fFd, POLLIN, deadline)) {
      // Each read takes at most 64 bytes, and never more than are still wanted.
      const ssize_t got = ::read(fFd, buffer, std::min(sizeof buffer, count - answer.size()));
      if (got > 0) {
        answer.append(buffer, std::size_t(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        break;  // closed, or a device that cannot answer
      } else if (RemainingMs(deadline) == 0) {
        break;
      }
    }
    return answer;
  }

 private:
  int fFd;
  std::string fName;
  milliseconds fTimeLimit;
  bool fReadable;
  bool fSocket;
};

}  // namespace

std::unique_ptr<TRawPrinterPort> OpenPrinterDevice(const std::string& path,
                                                   milliseconds time_limit) {
  // Character devices (printer class, serial) may answer status queries; anything else
  // (a pipe, a file) is written only, so that what is sent is never read back.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    Fail(path, std::string("dispositivo não encontrado: ") + std::strerror(errno));
  // O_NONBLOCK keeps open and write from blocking, so all waiting goes through poll. O_NOCTTY
  // keeps a serial port from becoming the controlling terminal.
  const int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = -1;
  bool readable = false;
  if (S_ISCHR(info.st_mode)) {
    fd = ::open(path.c_str(), O_RDWR | flags);
    readable = fd >= 0;
  }
  // Write-only is tried when O_RDWR failed on a character device, and for any other kind of file.
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) {
    // A non-blocking open gives ENXIO when nothing is ready at the other end, for example a FIFO
    // with no reader.
    if (errno == ENXIO) Fail(path, "o dispositivo não está pronto");
    Fail(path, std::string("falha ao abrir o dispositivo: ") + std::strerror(errno));
  }
  return std::make_unique<FdPort>(fd, path, time_limit, readable, false);
}

std::unique_ptr<TRawPrinterPort> ConnectPrinter(const std::string& host, int port,
                                                milliseconds time_limit) {
  // IPv6 literals are bracketed: host ::1 with port 9100 gives "[::1]:9100".
  const std::string name =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is the port number as text, so no service-name lookup is needed.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found))
    Fail(name, std::string("endereço desconhecido: ") + gai_strerror(error));
  // Frees the address list on every exit, including the throws below.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

  // One deadline covers every address in turn, not each one separately.
  const auto deadline = Clock::now() + time_limit;
  std::string failure = "sem endereço";
  for (const addrinfo* address = found; address; address = address->ai_next) {
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
    if (fd < 0) {
      failure = std::strerror(errno);
      continue;
    }
    int error = 0;
    if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
          ::close(fd);
          // A timeout ends the whole attempt; the remaining addresses are not tried.
          Fail(name, "sem resposta à conexão em " + Seconds(time_limit));
        }
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the non-blocking connect; 0 means connected.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error == 0) return std::make_unique<FdPort>(fd, name, time_limit, true, true);
    ::close(fd);
    // Only the failure of the last address tried is kept for the message.
    failure = error == ECONNREFUSED ? "conexão recusada" : std::strerror(error);
  }
  // Reached when every address failed. When none could be tried, the message keeps its initial
  // text.
  Fail(name, failure);
}

}  // namespace tarvik::platform
