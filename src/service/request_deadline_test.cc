#include "service/request_deadline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace tarvik::service {
namespace {

using namespace std::chrono_literals;

// A connected pair: the server's end is watched, the client's end tells whether the
// server's was shut down.
struct Par {
  Par() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~Par() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int Servidor() const { return fds[0]; }
  bool Encerrada(std::chrono::milliseconds espera) const {
    pollfd p{fds[1], POLLIN, 0};
    char c;
    return ::poll(&p, 1, static_cast<int>(espera.count())) == 1 &&
           ::recv(fds[1], &c, 1, MSG_DONTWAIT) == 0;
  }
  int fds[2];
};

TEST(RequestDeadlines, ShutsDownOnlyConnectionsWhoseRequestIsLate) {
  RequestDeadlines deadlines(300ms);
  Par atrasada, recebida, respondida, fechada;
  int id[4];
  deadlines.Opened(&id[0], atrasada.Servidor());
  deadlines.Opened(&id[1], recebida.Servidor());
  deadlines.Opened(&id[2], respondida.Servidor());
  deadlines.Opened(&id[3], fechada.Servidor());
  deadlines.Received(&id[1]);  // being handled: no deadline however long it takes
  deadlines.Received(&id[2]);
  deadlines.Closed(&id[3]);
  std::this_thread::sleep_for(200ms);
  deadlines.Answered(&id[2]);  // the next request's clock starts now

  EXPECT_TRUE(atrasada.Encerrada(1s));
  EXPECT_FALSE(respondida.Encerrada(0ms));
  EXPECT_TRUE(respondida.Encerrada(1s));
  EXPECT_FALSE(recebida.Encerrada(300ms));
  EXPECT_FALSE(fechada.Encerrada(0ms));
}

TEST(RequestDeadlines, AZeroLimitWatchesNothing) {
  RequestDeadlines deadlines(0ms);
  Par par;
  deadlines.Opened(&par, par.Servidor());
  EXPECT_FALSE(par.Encerrada(100ms));
}

}  // namespace
}  // namespace tarvik::service
