#pragma once
// One accepted webhook connection: requests read, routed and answered in turn.
#include "lib/app_handle.h"
#include "webhook/header_waiters.h"
#include "webhook/webhook_server.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <string>

namespace quorvane::webhook {

struct ServerContext {
  std::shared_ptr<AppHandle> app;
  WebhookServerOptions options;
  std::string token;
  std::atomic<std::size_t> connections{0};
  HeaderWaiters header_waiters;
};

inline constexpr const char* kRoute = "/api/webhook/zapier";
inline constexpr const char* kEvent = "webhook-job-received";

// `socket` must run on a strand of its own: its reads, writes and time-outs
// are then never handled on two threads at once. The connection waits for its
// first headers from its acceptance on, as `waiter` under the key `waiting`.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerContext> ctx,
                                              std::shared_ptr<HeaderWaiters::Waiter> waiter, std::uint64_t waiting);

// Writes one line and a line feed at once, so concurrent lines do not mix.
void log_line(bool to_stderr, const std::string& text);

}  // namespace quorvane::webhook
