#pragma once
// Shared pieces of the system command tests: running a coroutine to its end,
// a temporary folder, and a canned HTTP answer for loopback peers.
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace quorvane::testing {

template <class T>
T run_to_end(Runtime& rt, boost::asio::awaitable<T> task) {
  return boost::asio::co_spawn(rt.io(), std::move(task), boost::asio::use_future).get();
}

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/quorvane-system-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// Reads the request head and returns it (for checks on path and headers).
inline std::string read_request_head(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
  return head;
}

inline void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Answers with `status` and `body`; without a length the body ends at close.
inline void answer(int fd, int status, const std::string& body, bool with_length = true,
                   const std::string& extra_headers = "") {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra_headers;
  head += with_length ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "Connection: close\r\n";
  send_all(fd, head + "\r\n");
  for (std::size_t at = 0; at < body.size(); at += 16384) send_all(fd, std::string_view(body).substr(at, 16384));
}

}  // namespace quorvane::testing
