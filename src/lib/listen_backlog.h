#pragma once

namespace quorvane {

// The longest listen backlog the system grants (net.core.somaxconn, else
// SOMAXCONN): a burst of connections then waits to be accepted rather than
// having its connection attempts dropped.
int system_listen_backlog();

}  // namespace quorvane
