/*
 * Checks ListenSocket::Open on loopback. Port 0 yields a real port that answers a TCP probe and
 * cannot be opened a second time (address_in_use). A host name instead of a numeric IPv4 address
 * is refused with invalid_argument.
 */
#include "platform/listen_socket.h"

#include <gtest/gtest.h>

#include "platform/tcp_probe.h"

namespace tarvik::platform {
namespace {

TEST(ListenSocket, PortZeroPicksAFreePortThatAnswersAndIsThisProcesssAlone) {
  std::error_code error;
  std::unique_ptr<ListenSocket> first = ListenSocket::Open("127.0.0.1", 0, 1024, error);
  ASSERT_TRUE(first) << error.message();
  EXPECT_GT(first->Port(), 0);
  EXPECT_TRUE(TcpPortAnswers("127.0.0.1", first->Port()));
  // The same `error` is reused, so the next check sees the failure of this second open.
  EXPECT_FALSE(ListenSocket::Open("127.0.0.1", first->Port(), 1024, error));
  EXPECT_EQ(error, std::errc::address_in_use);
}

TEST(ListenSocket, AnAddressThatIsNotIpv4IsRefused) {
  std::error_code error;
  EXPECT_FALSE(ListenSocket::Open("localhost", 0, 1024, error));
  EXPECT_EQ(error, std::errc::invalid_argument);
}

}  // namespace
}  // namespace tarvik::platform
