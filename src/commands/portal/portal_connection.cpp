#include "commands/portal/portal_connection.h"

#include "commands/portal/connection_limit.h"
#include "commands/portal/portal_http.h"
#include "commands/portal/portal_router.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace quorvane::portal {

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

bool request_complete(const PortalConnection& c) {
  return c.received == c.request.size() || headers_complete(std::string_view(c.request.data(), c.received));
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Takes what has arrived, without waiting. True once the request is read: its
// headers ended, the buffer is full, the peer stopped sending or the read failed.
bool read_arrived(PortalConnection& c) {
  while (!request_complete(c)) {
    const ssize_t got = ::recv(c.fd, c.request.data() + c.received, c.request.size() - c.received, 0);
    if (got > 0) {
      c.received += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got == 0 || !would_block();
    }
  }
  return true;
}

// Reads the rest of the request within the limit. A request that comes in
// several segments is read whole, as long as it fits the limits.
asio::awaitable<void> read_rest(PortalConnection& c, ConnectionLimit& limit, asio::steady_timer::duration within) {
  limit.start(within);
  while (!request_complete(c)) {
    const auto room = asio::buffer(c.request.data() + c.received, c.request.size() - c.received);
    const auto [ec, got] = co_await c.socket.async_read_some(room, kTuple);
    c.received += got;
    if (ec || limit.ran_out()) break;  // out of time (serve what came, if anything), end of stream or a failed read
  }
  c.request_read = true;
}

// Writes what the socket takes without waiting; true once nothing is left
// (all written, or the write failed: errors end the write, nothing is retried).
bool write_ready(PortalConnection& c) {
  while (c.written < c.reply.size()) {
    const ssize_t sent = ::send(c.fd, c.reply.data() + c.written, c.reply.size() - c.written, MSG_NOSIGNAL);
    if (sent >= 0) {
      c.written += static_cast<std::size_t>(sent);
    } else if (errno != EINTR) {
      return !would_block();
    }
  }
  return true;
}

asio::awaitable<void> write_rest(PortalConnection& c, ConnectionLimit& limit, asio::steady_timer::duration within) {
  limit.start(within);
  const auto rest = asio::buffer(c.reply.data() + c.written, c.reply.size() - c.written);
  co_await asio::async_write(c.socket, rest, kTuple);
}

// The reply to what was read; none when nothing came.
asio::awaitable<void> make_reply(PortalConnection& c, const PortalServices& services,
                                 const PortalServerOptions& options) {
  if (c.received == 0) co_return;
  const std::string text = decode_utf8_lossy(std::string_view(c.request.data(), c.received));
  const ParsedRequest req = parse_portal_request(text);
  if (req.method == "OPTIONS") {
    c.reply = preflight_response();
    co_return;
  }
  const std::string path(routing_path(req.path));
  auto route = portal_route_request(req.method, path, services, req.token, options.clock);
  std::string reply = co_await std::move(route);
  c.reply = std::move(reply);
}

void close_quietly(tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

void close_quietly(int& fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(std::exchange(fd, -1));
}

}  // namespace

PortalConnection::~PortalConnection() {
  if (!in_socket) close_quietly(fd);
}

void PortalConnection::reset() {
  close_quietly(fd);
  pass.release();
  received = 0;
  request_read = false;
  reply.clear();
  written = 0;
}

asio::awaitable<bool> portal_serve_at_once(PortalConnection& c, const PortalServices& services,
                                           const PortalServerOptions& options) {
  // This runs inside the accept loop: nothing of one connection may reach it.
  try {
    if (!read_arrived(c)) co_return false;
    c.request_read = true;
    auto reply = make_reply(c, services, options);
    co_await std::move(reply);
    if (!write_ready(c)) co_return false;
  } catch (const std::exception&) {}
  close_quietly(c.fd);
  co_return true;
}

asio::awaitable<void> portal_handle_connection(std::unique_ptr<PortalConnection> connection, PortalServices services,
                                               std::shared_ptr<const PortalServerOptions> options) {
  PortalConnection& c = *connection;
  boost::system::error_code ec;
  c.socket.assign(tcp::v4(), c.fd, ec);
  if (ec) co_return;  // the descriptor is closed with the connection
  c.in_socket = true;
  const auto strand = co_await asio::this_coro::executor;
  ConnectionLimit limit(c.socket, strand);
  if (!c.request_read) {
    auto read = read_rest(c, limit, options->read_timeout);
    co_await std::move(read);
    auto reply = make_reply(c, services, *options);
    co_await std::move(reply);
  }
  if (!write_ready(c)) {
    auto write = write_rest(c, limit, options->write_timeout);
    co_await std::move(write);
  }
  close_quietly(c.socket);
}

}  // namespace quorvane::portal
