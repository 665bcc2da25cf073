#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

#include "platform/parent_channel.h"

namespace tarvik::platform {
namespace {

constexpr int kChannelFd = 3;  // as ChildProcess hands it over

}  // namespace

ParentChannel::ParentChannel() : read_(kChannelFd), write_(kChannelFd) {
  // The parent's listening socket or database connections must not live on here.
  close_range(kChannelFd + 1, UINT_MAX, 0);
  // A parent killed hard must not leave a child holding the device (perhaps hung in a
  // library call, where a closed channel goes unseen).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

ParentChannel::~ParentChannel() { close(static_cast<int>(read_)); }

bool ParentChannel::Read(char* data, size_t size) {
  while (size > 0) {
    ssize_t n = read(static_cast<int>(read_), data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool ParentChannel::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(static_cast<int>(write_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace tarvik::platform
