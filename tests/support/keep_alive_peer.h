#pragma once
// A loopback HTTP/1.1 peer that serves many requests on one connection, as
// printer APIs do: each request's head is handed to a script that gives the
// answer and says whether the connection ends after it. Counts connections,
// and the ones the client closed.
#include "support/raw_peer.h"

#include <sys/socket.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::testing {

struct KeptAnswer {
  int status = 200;
  std::string body;
  std::string extra_headers;  // full lines, each ending in CRLF
  bool close_after = false;   // end the connection silently after this answer
};

class KeepAlivePeer {
 public:
  // `request_head` is everything up to the blank line; `index` counts all requests from 0.
  using Script = std::function<KeptAnswer(const std::string& request_head, int index)>;

  explicit KeepAlivePeer(Script s)
      : script_(std::move(s)), peer_([this](int fd, const std::atomic<bool>& stopping) { serve(fd, stopping); }) {}

  std::string url(const std::string& path = "/") const { return peer_.url(path); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(peer_.port()); }
  int connections() const {
    std::lock_guard lk(m_);
    return connections_;
  }
  int hangups() const {
    std::lock_guard lk(m_);
    return hangups_;
  }
  std::vector<std::string> heads() const {
    std::lock_guard lk(m_);
    return heads_;
  }

 private:
  void serve(int fd, const std::atomic<bool>& stopping) {
    {
      std::lock_guard lk(m_);
      ++connections_;
    }
    std::string in;
    char buf[4096];
    while (!stopping) {
      const auto end = in.find("\r\n\r\n");
      if (end == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) {
          std::lock_guard lk(m_);
          ++hangups_;
        }
        if (n <= 0) return;
        in.append(buf, static_cast<size_t>(n));
        continue;
      }
      const std::string head = in.substr(0, end);
      in.erase(0, end + 4);
      int index = 0;
      {
        std::lock_guard lk(m_);
        index = static_cast<int>(heads_.size());
        heads_.push_back(head);
      }
      const KeptAnswer a = script_(head, index);
      const std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: application/json\r\n" +
                              a.extra_headers + "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" +
                              a.body;
      ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      if (a.close_after) return;
    }
  }

  Script script_;
  mutable std::mutex m_;
  int connections_ = 0;
  int hangups_ = 0;
  std::vector<std::string> heads_;
  RawPeer peer_;  // last: its threads stop before the members they use go
};

}  // namespace quorvane::testing
