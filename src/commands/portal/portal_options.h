#pragma once
// What a portal server runs with: the shared state it serves and its limits.
#include "commands/portal/branding_reply_cache.h"
#include "lib/shared_state.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::portal {

// The monotonic clock sessions expire by; tests put a settable one in.
using PortalClock = std::function<std::chrono::steady_clock::time_point()>;

inline PortalClock system_portal_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

// The shared state objects a connection reads, and what one server run keeps
// of its own.
struct PortalServices {
  std::shared_ptr<PortalSessions> sessions;
  std::shared_ptr<PortalBranding> branding;
  std::shared_ptr<BrandingReplyCache> branding_reply = std::make_shared<BrandingReplyCache>();
};

struct PortalServerOptions {
  std::string bind_address = "0.0.0.0";  // all IPv4 interfaces: customers reach it over the network
  // Whole time a client has to deliver its request headers.
  std::chrono::steady_clock::duration read_timeout = std::chrono::seconds(5);
  // Whole time a client has to take the reply.
  std::chrono::steady_clock::duration write_timeout = std::chrono::seconds(5);
  // Connections served at once; further clients wait in the listen backlog.
  std::size_t max_connections = 512;
  PortalClock clock = system_portal_clock();
};

}  // namespace quorvane::portal
