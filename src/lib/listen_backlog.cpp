#include "lib/listen_backlog.h"

#include <sys/socket.h>

#include <fstream>

namespace quorvane {

int system_listen_backlog() {
  // The kernel cuts a larger backlog down to this value silently; reading it
  // keeps the number the listener asks for equal to what it gets.
  std::ifstream in("/proc/sys/net/core/somaxconn");
  long value = 0;
  if (in >> value && value > 0) return value > 65535 ? 65535 : static_cast<int>(value);
  return SOMAXCONN;
}

}  // namespace quorvane
