#pragma once
// A loopback HTTP peer whose every answer is 200 with a chunked body that only
// ends when the client goes away or `cap` bytes were sent: a service that
// streams without end, held to a cap so a client without a bound still ends.
#include "support/raw_peer.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace quorvane::testing {

class EndlessBodyPeer {
 public:
  explicit EndlessBodyPeer(std::uint64_t cap, std::string content_type = "application/json")
      : cap_(cap),
        type_(std::move(content_type)),
        peer_([this](int fd, const std::atomic<bool>& stop) { serve(fd, stop); }) {}

  std::string url(const std::string& path = "/") const { return peer_.url(path); }
  // Body bytes sent on all connections so far.
  std::uint64_t sent() const { return sent_.load(); }

 private:
  void serve(int fd, const std::atomic<bool>& stop) {
    char buf[8192];
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
    auto send = [fd](const std::string& t) { return ::send(fd, t.data(), t.size(), MSG_NOSIGNAL) > 0; };
    if (!send("HTTP/1.1 200 OK\r\nContent-Type: " + type_ + "\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
    const std::string chunk = "10000\r\n" + std::string(0x10000, '7') + "\r\n";
    while (!stop && sent_.load() < cap_ && send(chunk)) sent_ += 0x10000;
    send("0\r\n\r\n");
  }

  std::uint64_t cap_;
  std::string type_;
  std::atomic<std::uint64_t> sent_{0};
  RawPeer peer_;
};

}  // namespace quorvane::testing
