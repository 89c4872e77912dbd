/*
 * http_exchange connects, sends one request and passes the socket to read_response, which parses
 * the reply out of a buffer the caller owns. To read several replies from one socket, use
 * connect_loopback and read_response directly and keep the same buffer. A failed connection shows
 * as -1 or status 0.
 */
#pragma once
// A blocking loopback HTTP/1.1 client for the webhook tests: sends raw bytes,
// reads one response (headers and a Content-Length body).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace quorvane::testing {

struct RawResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string raw_head;
};

// The caller closes the returned descriptor. On failure it is closed here and -1 is returned.
inline int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Ten seconds for a blocked send or receive, so a silent server fails the test instead of
  // hanging it.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one response from `fd`; status 0 when the connection ended first.
inline RawResponse read_response(int fd, std::string& pending) {
  RawResponse r;
  char buf[65536];
  auto fill = [&]() {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // End of stream, error and time-out all count as the end.
    if (n <= 0) return false;
    pending.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t end;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return r;
  }
  r.raw_head = pending.substr(0, end + 4);
  pending.erase(0, end + 4);
  std::size_t line_end = r.raw_head.find("\r\n");
  // "HTTP/1.1 " is 9 characters, so the three status digits start at index 9.
  r.status = std::stoi(r.raw_head.substr(9, 3));
  std::size_t pos = line_end + 2;
  // Stops at the blank line's CRLF, the last two characters of the head.
  while (pos < r.raw_head.size() - 2) {
    std::size_t e = r.raw_head.find("\r\n", pos);
    std::string line = r.raw_head.substr(pos, e - pos);
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    r.headers[name] = value;
    pos = e + 2;
  }
  // Without a Content-Length the body is taken as empty.
  std::size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
  while (pending.size() < length) {
    // A body cut short keeps its status and whatever arrived.
    if (!fill()) break;
  }
  r.body = pending.substr(0, length);
  pending.erase(0, std::min(length, pending.size()));
  return r;
}

// One request on a new connection.
inline RawResponse http_exchange(int port, const std::string& request) {
  int fd = connect_loopback(port);
  if (fd < 0) return {};
  std::size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // Still goes on to read: the server may have answered before taking the whole request.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string pending;
  RawResponse r = read_response(fd, pending);
  ::close(fd);
  return r;
}

}  // namespace quorvane::testing
