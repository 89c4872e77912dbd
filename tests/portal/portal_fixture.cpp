/*
 * Gives the portal tests blocking helpers over raw IPv4 sockets and over the asynchronous command
 * dispatcher. PortalTest::call waits on a future that the reply callback fills, so a test reads as
 * a straight sequence of steps. start_with takes a port from free_port and starts the server on
 * it, after which Client or round_trip exchanges plain bytes with that port. The fixture's
 * destructor sends the stop command while its members still exist.
 */
#include "portal/portal_fixture.h"

#include "commands/portal/portal_server.h"
#include "commands/portal/portal_sessions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <stdexcept>

namespace quorvane::testing {

namespace {

sockaddr_in loopback(std::uint16_t port, const char* host = "127.0.0.1") {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, host, &a.sin_addr);
  return a;
}

}  // namespace

// Binding to port 0 makes the kernel choose a port, and getsockname reads the choice back. Closing
// the socket releases the number, so nothing reserves it until the caller binds it.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

Client::Client(std::uint16_t port, const char* host) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Each send() leaves as its own segment.
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a = loopback(port, host);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

Client::~Client() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because one ::send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// peer into an error instead of a SIGPIPE that would end the test program; the error just stops
// the loop.
void Client::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Client::finish() { ::shutdown(fd_, SHUT_WR); }

std::size_t Client::unread() const {
  int n = 0;
  return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string Client::read_all(std::chrono::milliseconds timeout, bool* closed) {
  std::string out;
  // One deadline covers the whole read, so a peer that sends slowly cannot extend it.
  const auto until = std::chrono::steady_clock::now() + timeout;
  if (closed) *closed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return out;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
    char buf[8192];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative value an error such as a reset; both count as
    // closed, and the bytes read so far are still returned.
    if (n <= 0) {
      if (closed) *closed = true;
      return out;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

std::string round_trip(std::uint16_t port, std::string_view request, std::chrono::milliseconds timeout) {
  Client c(port);
  if (!c.connected()) return "<refused>";
  c.send(request);
  return c.read_all(timeout);
}

bool refused(std::uint16_t port) { return !Client(port).connected(); }

PortalTest::~PortalTest() { call("stop_customer_portal"); }

Reply PortalTest::call(const std::string& name, nlohmann::json args) {
  // Shared with the callback, because future.get() may return here while set_value is still
  // finishing on another thread.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  Invocation inv{name, std::move(args), [promise](Reply r) { promise->set_value(std::move(r)); }};
  // Without the throw, future.get() would wait forever, since the local promise stays alive and
  // unfilled.
  if (!dispatch_command(inv, ctx)) throw std::runtime_error("not a command: " + name);
  return future.get();
}

portal::PortalServerOptions PortalTest::loopback_options() const {
  portal::PortalServerOptions o;
  o.bind_address = "127.0.0.1";
  o.clock = manual.clock();
  return o;
}

std::uint16_t PortalTest::start_with(portal::PortalServerOptions options) {
  const std::uint16_t port = free_port();
  portal::PortalServices served = services();  // named: see server_commands.cpp
  run(portal::start_portal_server(*state.customer_portal, runtime.executor(), std::move(served), port,
                                  std::move(options)));
  return port;
}

std::string PortalTest::session_for(const std::string& email) {
  return run(portal::register_session(*state.portal_sessions, email, manual.clock()));
}

}  // namespace quorvane::testing
