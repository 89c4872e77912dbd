/*
 * Answers one request on each accepted connection. The RawPeer member passes the socket and a stop
 * flag to serve(), which reads up to the blank line after the headers, records the request under
 * the mutex, asks the handler for an answer and sends it as JSON. The recording accessors take the
 * same mutex, so a test can look while connections are being served.
 */
#pragma once
// A loopback HTTP/1.1 peer standing in for a printer's API: answers each
// request from a handler and records what was asked.
#include "support/raw_peer.h"

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::testing {

struct SeenRequest {
  std::string target;                          // path and query
  std::map<std::string, std::string> headers;  // names lower-cased
  // The name must be given in lower case, because serve() lowers the keys and the lookup is exact.
  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
};

struct PeerAnswer {
  int status = 200;
  std::string body;
  int delay_ms = 0;  // before answering; a delay past the client's time-out means "never answers"
};

class HttpPeer {
 public:
  using Handler = std::function<PeerAnswer(const SeenRequest&)>;

  explicit HttpPeer(Handler h)
      : handler_(std::move(h)), peer_([this](int fd, const std::atomic<bool>& stopping) { serve(fd, stopping); }) {}

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(peer_.port()); }
  // Returns a copy, since serve() may append while the caller is still reading.
  std::vector<SeenRequest> requests() const {
    std::lock_guard lk(m_);
    return seen_;
  }
  size_t request_count() const {
    std::lock_guard lk(m_);
    return seen_.size();
  }

 private:
  void serve(int fd, const std::atomic<bool>& stopping) {
    std::string in;
    char buf[4096];
    // The headers may arrive in several pieces. A connection that closes or fails before the blank
    // line leaves no record.
    while (in.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    SeenRequest req;
    const auto line_end = in.find("\r\n");
    const auto first_space = in.find(' ');
    // For "GET /api/version HTTP/1.1" the spaces are at 3 and 16, so 12 characters from index 4
    // are taken.
    req.target = in.substr(first_space + 1, in.find(' ', first_space + 1) - first_space - 1);
    size_t pos = line_end + 2;
    while (pos < in.size()) {
      auto end = in.find("\r\n", pos);
      if (end == pos || end == std::string::npos) break;
      std::string line = in.substr(pos, end - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        req.headers[name] = value;
      }
      pos = end + 2;
    }
    {
      // The lock ends before the handler runs, so a handler may call requests() without deadlock,
      // and a client holding an answer finds its request already recorded.
      std::lock_guard lk(m_);
      seen_.push_back(req);
    }
    PeerAnswer a = handler_(req);
    if (a.delay_ms > 0) RawPeer::idle(stopping, a.delay_ms);
    if (stopping) return;
    // MSG_NOSIGNAL below keeps a client that has already hung up from ending the test with
    // SIGPIPE.
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }

  Handler handler_;
  mutable std::mutex m_;
  std::vector<SeenRequest> seen_;
  RawPeer peer_;  // last: its threads stop before the members they use go
};

}  // namespace quorvane::testing
