#pragma once
// Internal to the headless server: the per-connection sessions.
#include "host/assets/assets.h"
#include "host/bridge/bridge.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::host::headless {

class SpinningLoop;

// What every session of one server shares.
struct ServerShared {
  Bridge& bridge;
  PageTable& pages;
  std::shared_ptr<AssetSource> assets;
  std::uint16_t port = 0;
  std::string token;
  // Where the /bridge connections run: a thread of their own, so that a page's
  // statement can run on it at once while files are still being served.
  boost::asio::any_io_executor bridge_executor;
  // The loop on that thread, told when a page's message was handled.
  SpinningLoop* bridge_loop = nullptr;
};

// Serves HTTP requests on one connection until it closes, or hands it over
// to a WebSocket session on an accepted /bridge upgrade.
boost::asio::awaitable<void> http_session(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerShared> shared);

}  // namespace quorvane::host::headless
