#include "commands/portal/portal_connection.h"

#include "commands/portal/portal_http.h"
#include "commands/portal/portal_router.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <string_view>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace quorvane::portal {

namespace {

constexpr std::size_t kRequestLimit = 4096;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Reads until the headers end, the buffer is full, the peer stops sending or
// the time limit passes; answers how many bytes arrived. A request that comes
// in several segments is read whole, as long as it fits the limits.
asio::awaitable<std::size_t> read_request(tcp::socket& socket, std::array<char, kRequestLimit>& buf,
                                          asio::steady_timer::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer deadline(socket.get_executor(), limit);
  std::size_t n = 0;
  while (n < buf.size()) {
    auto r = co_await (socket.async_read_some(asio::buffer(buf.data() + n, buf.size() - n), kTuple) ||
                       deadline.async_wait(kTuple));
    if (r.index() == 1) break;  // out of time: serve what came, if anything
    const auto [ec, got] = std::get<0>(r);
    n += got;
    if (ec) break;  // end of stream or a failed read
    if (headers_complete(std::string_view(buf.data(), n))) break;
  }
  co_return n;
}

asio::awaitable<void> write_reply(tcp::socket& socket, std::string_view reply, asio::steady_timer::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer deadline(socket.get_executor(), limit);
  // Errors and the time limit both end the write; nothing is retried.
  co_await (asio::async_write(socket, asio::buffer(reply.data(), reply.size()), kTuple) || deadline.async_wait(kTuple));
}

void close_quietly(tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

}  // namespace

asio::awaitable<void> portal_handle_connection(tcp::socket socket, PortalServices services,
                                               std::shared_ptr<const PortalServerOptions> options,
                                               [[maybe_unused]] ConnectionGate::Pass pass) {
  // `pass` holds this connection's place in the bound until the task ends.
  std::array<char, kRequestLimit> buf{};
  const std::size_t n = co_await read_request(socket, buf, options->read_timeout);
  if (n == 0) {
    close_quietly(socket);
    co_return;
  }
  const std::string text = decode_utf8_lossy(std::string_view(buf.data(), n));
  const ParsedRequest req = parse_portal_request(text);
  if (req.method == "OPTIONS") {
    co_await write_reply(socket, preflight_response(), options->write_timeout);
  } else {
    const std::string path(routing_path(req.path));
    const std::string reply = co_await portal_route_request(req.method, path, services, req.token, options->clock);
    co_await write_reply(socket, reply, options->write_timeout);
  }
  close_quietly(socket);
}

}  // namespace quorvane::portal
