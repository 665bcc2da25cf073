/*
 * Sends raw bytes to a printer on Windows, either as a job of the system spooler (SpoolerPort) or
 * over a TCP connection (SocketPort). Both sit behind TRawPrinterPort's Write and Read, and every
 * failure throws std::runtime_error through Fail with the printer's name in the message.
 * ConnectPrinter leaves its socket non-blocking, so SocketPort waits with WSAPoll against a
 * deadline before each send or recv. A spooler job opens on the first Write and closes only in the
 * destructor, so everything written through one port prints as one job.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>
#include <winspool.h>

#include <stdexcept>

#include "platform/raw_printer.h"
#include "platform/wide_text_win32.h"
#include "platform/winsock_win32.h"

namespace tarvik::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw std::runtime_error("Erro de impressão em \"" + name + "\": " + what);
}

// WSAPoll treats a negative time-out as an endless wait, so a deadline already passed is clamped
// to 0, which makes the poll return at once.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Only a time-out gives false; readiness, a hang-up or an error all give true, since revents is
// not inspected.
bool WaitFor(SOCKET s, short events, Clock::time_point deadline) {
  WSAPOLLFD entry{s, events, 0};
  return WSAPoll(&entry, 1, RemainingMs(deadline)) != 0;  // an error: the call that follows says it
}

// A printer of the Windows spooler: the bytes go as one job of the RAW data type, which
// the driver passes to the printer untouched. The spooler never answers status queries.
class SpoolerPort : public TRawPrinterPort {
 public:
  // Takes ownership of `printer`; the destructor closes it.
  SpoolerPort(HANDLE printer, std::string name) : fPrinter(printer), fName(std::move(name)) {}
  ~SpoolerPort() override {
    // A document and page are open only once Write has run; ending them hands the job to the
    // spooler before the handle closes.
    if (fStarted) {
      EndPagePrinter(fPrinter);
      EndDocPrinter(fPrinter);
    }
    ClosePrinter(fPrinter);
  }
  SpoolerPort(const SpoolerPort&) = delete;
  SpoolerPort& operator=(const SpoolerPort&) = delete;

  // The first call opens a RAW document with one page, and later calls append to that same job.
  void Write(std::string_view bytes) override {
    if (!fStarted) {
      wchar_t title[] = L"tarvik", type[] = L"RAW";
      DOC_INFO_1W document{title, nullptr, type};
      if (StartDocPrinterW(fPrinter, 1, reinterpret_cast<BYTE*>(&document)) == 0)
        Fail(fName, "o spooler recusou o trabalho: " + SystemMessage(GetLastError()));
      StartPagePrinter(fPrinter);
      fStarted = true;
    }
    // WritePrinter may accept fewer bytes than offered, so the accepted prefix is dropped and the
    // rest resent; zero written counts as failure, which keeps the loop from spinning forever.
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WritePrinter(fPrinter, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                        &written) ||
          written == 0)
        Fail(fName, "falha ao enviar: " + SystemMessage(GetLastError()));
      bytes.remove_prefix(written);
    }
  }

  // Returns "" at once, ignoring both the count and the wait.
  std::string Read(std::size_t, milliseconds) override { return {}; }

 private:
  HANDLE fPrinter;
  std::string fName;
  // Tells the destructor whether a document and page must be ended.
  bool fStarted = false;
};

// Owns an already connected, non-blocking socket and closes it on destruction. fTimeLimit bounds
// each single wait for room to send, not the whole Write.
class SocketPort : public TRawPrinterPort {
 public:
  SocketPort(SOCKET s, std::string name, milliseconds time_limit)
      : fSocket(s), fName(std::move(name)), fTimeLimit(time_limit) {}
  ~SocketPort() override { closesocket(fSocket); }
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  // Each round waits up to fTimeLimit for the socket to accept data. With a limit of 1500 ms the
  // message reads "há 1 s", because the seconds are an integer division.
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (!WaitFor(fSocket, POLLWRNORM, Clock::now() + fTimeLimit))
        Fail(fName, "a impressora não recebe dados há " +
                        std::to_string(fTimeLimit.count() / 1000) + " s");
      const int sent = ::send(fSocket, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (sent == SOCKET_ERROR) {
        // The poll can report writable and send still have no room; the loop then waits again
        // instead of failing.
        if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
        Fail(fName, "falha ao enviar: " + SystemMessage(static_cast<DWORD>(WSAGetLastError())));
      }
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Collects up to `count` bytes before a single deadline `wait` from now and returns whatever
  // arrived, possibly fewer or none; it never throws. Reads never ask past `count`: for count 100
  // they ask 64, then 36.
  std::string Read(std::size_t count, milliseconds wait) override {
    std::string answer;
    const auto deadline = Clock::now() + wait;
    char buffer[64];
    while (answer.size() < count && WaitFor(fSocket, POLLRDNORM, deadline)) {
      const int got = ::recv(fSocket, buffer,
                             static_cast<int>(std::min(sizeof buffer, count - answer.size())), 0);
      if (got > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK || RemainingMs(deadline) == 0) {
        break;
      }
    }
    return answer;
  }

 private:
  SOCKET fSocket;
  std::string fName;
  milliseconds fTimeLimit;
};

}  // namespace

// On Windows the "device" is a printer of the spooler, by its name.
std::unique_ptr<TRawPrinterPort> OpenPrinterDevice(const std::string& path, milliseconds) {
  // `path` is the spooler's printer name, turned into UTF-16. The time limit plays no part on this
  // path.
  std::wstring name = Utf16(path);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr))
    Fail(path, "impressora não encontrada: " + SystemMessage(GetLastError()));
  return std::make_unique<SpoolerPort>(printer, path);
}

std::unique_ptr<TRawPrinterPort> ConnectPrinter(const std::string& host, int port,
                                                milliseconds time_limit) {
  // Winsock must be up before getaddrinfo and the sockets below.
  EnsureWinsock();
  // An IPv6 literal is bracketed so the port stays distinct: "::1" and 9100 give "[::1]:9100".
  // This name labels the errors and the port.
  const std::string name =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is always the decimal port, so name-service lookup of it is skipped.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found))
    Fail(name, "endereço desconhecido: " + SystemMessage(static_cast<DWORD>(error)));
  // Frees the address list on every exit, throws included.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

  // One deadline covers every address together, so a later address gets only the time that is
  // left.
  const auto deadline = Clock::now() + time_limit;
  // Holds the reason of the last address tried; "sem endereço" survives only when the list is
  // empty.
  std::string failure = "sem endereço";
  for (const addrinfo* address = found; address; address = address->ai_next) {
    SOCKET s = WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol, nullptr,
                          0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
      failure = SystemMessage(static_cast<DWORD>(WSAGetLastError()));
      continue;
    }
    u_long non_blocking = 1;
    // Non-blocking, so connect returns at once and its wait can be bounded by the deadline; the
    // socket stays non-blocking for SocketPort.
    ioctlsocket(s, FIONBIO, &non_blocking);
    int error = 0;
    if (::connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        // A time-out throws at once, without trying the remaining addresses.
        if (!WaitFor(s, POLLWRNORM, deadline)) {
          closesocket(s);
          Fail(name,
               "sem resposta à conexão em " + std::to_string(time_limit.count() / 1000) + " s");
        }
        // Once the socket turns writable, SO_ERROR holds connect's outcome, and 0 means connected.
        int length = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
          error = WSAGetLastError();
      }
    }
    // Reached with error 0 either when connect succeeded at once or when SO_ERROR reported
    // success.
    if (error == 0) return std::make_unique<SocketPort>(s, name, time_limit);
    closesocket(s);
    failure =
        error == WSAECONNREFUSED ? "conexão recusada" : SystemMessage(static_cast<DWORD>(error));
  }
  // Reached only after every address failed; the last failure is reported.
  Fail(name, failure);
}

}  // namespace tarvik::platform
