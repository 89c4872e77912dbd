#pragma once
// A private own network for tests of what must never leave loopback: a new
// network namespace for the calling process whose loopback device also
// carries a farm-network address, and a listener on every address there, so
// a connection that escaped would land here instead of anywhere real.
#include "support/raw_peer.h"

#include <poll.h>
#include <sched.h>

#include <cstdlib>
#include <string>

namespace quorvane::testing {

constexpr const char* kPrivateLanAddress = "10.213.9.1";

// Call before any thread is made (threads made later share the namespace).
inline bool enter_private_network() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const std::string cmd = std::string("ip link set lo up && ip addr add ") + kPrivateLanAddress + "/32 dev lo";
  return std::system((cmd + " 2>/dev/null").c_str()) == 0;
}

// Listens on every address and never accepts: any connection that was made
// stays visible in its queue.
class Listener {
 public:
  Listener() { fd_ = RawPeer::listen_on(INADDR_ANY, 16, port_); }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int port() const { return port_; }
  bool reached() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace quorvane::testing
