#pragma once
#include "host/assets/assets.h"
#include "host/bridge/bridge.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::host {

// The headless transport: HTTP on 127.0.0.1 serving the web content and the
// /bridge WebSocket, all behind the start token. Runs on two threads of its own:
// one accepts and serves files, the other carries the pages' bridge
// connections and hands each message to the bridge in arrival order.
class HeadlessServer {
 public:
  HeadlessServer(Bridge& bridge, PageTable& pages, std::shared_ptr<AssetSource> assets);
  ~HeadlessServer();

  // Binds 127.0.0.1:`port` (0: a free port) and starts serving. Throws
  // std::runtime_error with the cause when the port cannot be bound.
  void start(std::uint16_t port);

  std::uint16_t port() const;
  const std::string& token() const;
  // http://127.0.0.1:<port>/?token=<token>
  std::string start_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::host
