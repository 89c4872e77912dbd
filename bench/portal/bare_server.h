#pragma once
// The anchor: the least a one-request-per-connection server can do. Threads
// block in accept on one loopback listener, read until the headers end, write
// a fixed reply and close; no runtime, no coroutines, no shared state.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::bench {

class BareServer {
 public:
  BareServer(std::string reply, unsigned threads);
  ~BareServer();
  BareServer(const BareServer&) = delete;
  BareServer& operator=(const BareServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void serve();

  std::string reply_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace quorvane::bench
