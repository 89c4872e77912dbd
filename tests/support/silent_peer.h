#pragma once
// A loopback peer that reads requests and never answers: it notes that a
// request reached it and when the client hung up.
#include "support/raw_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace quorvane::testing {

struct SilentPeer {
  SilentPeer()
      : peer([this](int fd, const std::atomic<bool>& stopping) {
          char buf[4096];
          while (!stopping) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) {
              hung_up = true;
              return;
            }
            if (n > 0) asked = true;
            ::usleep(5000);
          }
        }) {}

  // Waits up to `seconds` for `flag`.
  static bool wait_for(const std::atomic<bool>& flag, int seconds = 5) {
    for (int i = 0; i < seconds * 100 && !flag; ++i) ::usleep(10000);
    return flag;
  }

  std::atomic<bool> asked{false}, hung_up{false};
  RawPeer peer;  // last: stops before the flags go
};

}  // namespace quorvane::testing
