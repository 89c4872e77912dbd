#include "commands/portal/portal_connection.h"

#include "commands/portal/portal_http.h"
#include "commands/portal/portal_router.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace quorvane::portal {

namespace {

constexpr std::size_t kRequestLimit = 4096;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// One timer per connection bounds its read and then its write: when a limit
// passes, the socket's pending operation is cancelled (the socket stays
// usable, so a request that ran out of time is still answered from what
// came). Cheaper than racing every operation against a timer of its own.
class ConnectionLimit {
 public:
  explicit ConnectionLimit(tcp::socket& socket) : timer_(socket.get_executor()), state_(std::make_shared<State>()) {
    state_->socket = &socket;
  }
  ~ConnectionLimit() {
    state_->socket = nullptr;  // a wait that already fired finds nothing to cancel
    timer_.cancel();
  }
  ConnectionLimit(const ConnectionLimit&) = delete;
  ConnectionLimit& operator=(const ConnectionLimit&) = delete;

  void start(asio::steady_timer::duration limit) {
    state_->ran_out = false;
    const std::uint64_t generation = ++state_->generation;
    timer_.expires_after(limit);
    // The timer shares the socket's strand, so this never runs beside the connection's task.
    timer_.async_wait([state = state_, generation](const boost::system::error_code& ec) {
      if (ec || state->socket == nullptr || state->generation != generation) return;
      state->ran_out = true;
      boost::system::error_code ignored;
      state->socket->cancel(ignored);
    });
  }
  bool ran_out() const { return state_->ran_out; }

 private:
  struct State {
    tcp::socket* socket = nullptr;
    std::uint64_t generation = 0;
    bool ran_out = false;
  };
  asio::steady_timer timer_;
  std::shared_ptr<State> state_;
};

// Reads until the headers end, the buffer is full, the peer stops sending or
// the time limit passes; answers how many bytes arrived. A request that comes
// in several segments is read whole, as long as it fits the limits.
asio::awaitable<std::size_t> read_request(tcp::socket& socket, std::array<char, kRequestLimit>& buf,
                                          ConnectionLimit& limit, asio::steady_timer::duration within) {
  limit.start(within);
  std::size_t n = 0;
  while (n < buf.size()) {
    const auto [ec, got] = co_await socket.async_read_some(asio::buffer(buf.data() + n, buf.size() - n), kTuple);
    n += got;
    if (ec || limit.ran_out()) break;  // out of time (serve what came, if anything), end of stream or a failed read
    if (headers_complete(std::string_view(buf.data(), n))) break;
  }
  co_return n;
}

asio::awaitable<void> write_reply(tcp::socket& socket, std::string_view reply, ConnectionLimit& limit,
                                  asio::steady_timer::duration within) {
  limit.start(within);
  // Errors and the time limit both end the write; nothing is retried.
  co_await asio::async_write(socket, asio::buffer(reply.data(), reply.size()), kTuple);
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
  ConnectionLimit limit(socket);
  const std::size_t n = co_await read_request(socket, buf, limit, options->read_timeout);
  if (n == 0) {
    close_quietly(socket);
    co_return;
  }
  const std::string text = decode_utf8_lossy(std::string_view(buf.data(), n));
  const ParsedRequest req = parse_portal_request(text);
  if (req.method == "OPTIONS") {
    co_await write_reply(socket, preflight_response(), limit, options->write_timeout);
  } else {
    const std::string path(routing_path(req.path));
    const std::string reply = co_await portal_route_request(req.method, path, services, req.token, options->clock);
    co_await write_reply(socket, reply, limit, options->write_timeout);
  }
  close_quietly(socket);
}

}  // namespace quorvane::portal
