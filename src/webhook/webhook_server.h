#pragma once
#include "lib/app_handle.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::webhook {

// Body of the webhook thread: builds its own runtime and serves the webhook
// endpoint on `port` until the process ends. Failures to build the runtime or
// bind the port print one "[Webhook] " line and return.
void webhook_server_thread(std::shared_ptr<AppHandle> app, std::uint16_t port);

struct WebhookServerOptions {
  std::string address = "0.0.0.0";
  std::uint16_t port = 3030;  // 0 picks a free port (tests)
  // Where the access token lives; by default "webhook-token" in the app data folder.
  std::optional<std::filesystem::path> token_file;
  unsigned threads = 0;  // 0: one per logical processor
  // Past this many, a new connection takes the place of the oldest one still
  // waiting for its headers, or is refused when none is.
  std::size_t max_connections = 512;
  std::size_t max_body = 2 * 1024 * 1024;
  std::chrono::milliseconds header_timeout{10'000};  // also the keep-alive idle limit
  std::chrono::milliseconds body_timeout{30'000};
  std::chrono::milliseconds write_timeout{10'000};
};

// The server behind the thread, usable on its own so tests can bind a free
// loopback port and stop it again.
class WebhookServer {
 public:
  enum class BindResult { Bound, TokenFailed, BindFailed };

  // Builds the runtime; throws when it cannot be built.
  WebhookServer(std::shared_ptr<AppHandle> app, WebhookServerOptions options);
  ~WebhookServer();
  WebhookServer(const WebhookServer&) = delete;
  WebhookServer& operator=(const WebhookServer&) = delete;

  // Prepares the token and binds the listener; `error` says why not.
  BindResult bind(std::string& error);
  std::uint16_t port() const;
  std::string address_text() const;  // "0.0.0.0:3030"
  // Connections being served now (a bound reached can be waited for).
  std::size_t connections() const;
  // Of them, those waiting for a request's headers.
  std::size_t waiting_for_headers() const;

  // Serves on the calling thread and the runtime's workers until stop().
  void run();
  // Safe from any thread; run() returns soon after.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::webhook
