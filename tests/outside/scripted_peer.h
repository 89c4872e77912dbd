#pragma once
// A loopback HTTP/1.1 peer that records each request and answers from a script.
#include "lib/runtime.h"
#include "support/raw_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace quorvane::testing {

struct SeenRequest {
  std::string head;  // request line and headers
  std::string body;
};

class ScriptedPeer {
 public:
  // Each reply is a whole response text; the last one repeats.
  explicit ScriptedPeer(std::vector<std::string> replies)
      : replies_(std::move(replies)), peer_([this](int fd, const std::atomic<bool>&) { serve(fd); }) {}

  std::string url(const std::string& path = "/") const { return peer_.url(path); }
  int port() const { return peer_.port(); }
  std::vector<SeenRequest> seen() const { std::lock_guard lk(m_); return seen_; }

  static std::string reply(int status, const std::string& body, const std::string& content_type = "application/json") {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (!content_type.empty()) r += "Content-Type: " + content_type + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void serve(int fd) {
    std::string data;
    char buf[4096];
    size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, head_end);
    size_t length = 0;
    for (const char* key : {"Content-Length: ", "content-length: "}) {
      auto at = head.find(key);
      if (at != std::string::npos) length = std::stoul(head.substr(at + std::string(key).size()));
    }
    std::string body = data.substr(head_end + 4);
    while (body.size() < length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, static_cast<size_t>(n));
    }
    std::string answer;
    {
      std::lock_guard lk(m_);
      seen_.push_back({head, body});
      answer = replies_[std::min(next_++, replies_.size() - 1)];
    }
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  mutable std::mutex m_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
  std::vector<SeenRequest> seen_;
  RawPeer peer_;
};

// Runs a coroutine to completion on a small runtime.
template <class Awaitable>
auto run_sync(Runtime& rt, Awaitable a) {
  return boost::asio::co_spawn(rt.executor(), std::move(a), boost::asio::use_future).get();
}

}  // namespace quorvane::testing
