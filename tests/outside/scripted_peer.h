#pragma once
// A loopback HTTP/1.1 peer that records each request and answers from a script.
#include "lib/runtime.h"
#include "support/raw_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::testing {

// One accepted connection's bytes: plain TCP by default, TLS in the HTTPS tests.
struct PeerStream {
  virtual ~PeerStream() = default;
  virtual long read(char* buf, size_t size) = 0;  // <= 0 at the end or on failure
  virtual void write(const std::string& data) = 0;
};

// Opens the stream over an accepted socket; nullptr drops the connection.
using StreamOpener = std::function<std::unique_ptr<PeerStream>(int fd)>;

struct PlainStream : PeerStream {
  explicit PlainStream(int fd) : fd(fd) {}
  long read(char* buf, size_t size) override { return ::recv(fd, buf, size, 0); }
  void write(const std::string& data) override { (void)::send(fd, data.data(), data.size(), MSG_NOSIGNAL); }
  int fd;
};

struct SeenRequest {
  std::string head;  // request line and headers
  std::string body;
};

class ScriptedPeer {
 public:
  // Each reply is a whole response text; the last one repeats.
  explicit ScriptedPeer(std::vector<std::string> replies, StreamOpener open = {})
      : replies_(std::move(replies)),
        open_(std::move(open)),
        peer_([this](int fd, const std::atomic<bool>&) { serve(fd); }) {}

  std::string url(const std::string& path = "/") const { return peer_.url(path); }
  int port() const { return peer_.port(); }
  std::vector<SeenRequest> seen() const {
    std::lock_guard lk(m_);
    return seen_;
  }

  static std::string reply(int status, const std::string& body, const std::string& content_type = "application/json") {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (!content_type.empty()) r += "Content-Type: " + content_type + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void serve(int fd) {
    std::unique_ptr<PeerStream> stream = open_ ? open_(fd) : std::make_unique<PlainStream>(fd);
    if (stream) exchange(*stream);
  }

  void exchange(PeerStream& stream) {
    std::string data;
    char buf[4096];
    size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      long n = stream.read(buf, sizeof buf);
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
      long n = stream.read(buf, sizeof buf);
      if (n <= 0) break;
      body.append(buf, static_cast<size_t>(n));
    }
    std::string answer;
    {
      std::lock_guard lk(m_);
      seen_.push_back({head, body});
      answer = replies_[std::min(next_++, replies_.size() - 1)];
    }
    stream.write(answer);
  }

  mutable std::mutex m_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
  std::vector<SeenRequest> seen_;
  StreamOpener open_;
  RawPeer peer_;  // last: its threads stop before the members they use go
};

// Runs a coroutine to completion on a small runtime.
template <class Awaitable>
auto run_sync(Runtime& rt, Awaitable a) {
  return boost::asio::co_spawn(rt.executor(), std::move(a), boost::asio::use_future).get();
}

}  // namespace quorvane::testing
