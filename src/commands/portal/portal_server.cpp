#include "commands/portal/portal_server.h"

#include "commands/portal/connection_gate.h"
#include "commands/portal/portal_connection.h"
#include "lib/command_error.h"
#include "lib/listen_backlog.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace quorvane::portal {

namespace {

constexpr auto kRestartPause = std::chrono::milliseconds(50);
constexpr auto kAcceptErrorPause = std::chrono::milliseconds(100);
constexpr auto kRebindWindow = std::chrono::milliseconds(250);
constexpr auto kRebindStep = std::chrono::milliseconds(10);

// Opens, binds and listens; false on any socket error (all reported alike).
bool bind_listener(tcp::acceptor& listener, const std::string& address, std::uint16_t port) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address_v4(address, ec);
  if (ec) return false;
  listener.open(tcp::v4(), ec);
  // Address reuse lets a restart bind at once over connections still in
  // TIME_WAIT; port sharing (SO_REUSEPORT) is never enabled.
  if (!ec) listener.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) listener.bind(tcp::endpoint(ip, port), ec);
  // Clients beyond the connection bound wait in this queue, so it takes the
  // system's longest: a burst is then answered late instead of dropped.
  if (!ec) listener.listen(system_listen_backlog(), ec);
  // The accept loop takes waiting connections without suspending.
  if (!ec) listener.non_blocking(true, ec);
  return !ec;
}

// A listener that was just cancelled closes on its own strand a moment later,
// so a bind that finds the port taken is tried again for a short while: a stop
// followed at once by a start on the same port then works. Another program's
// listener still gives "in use", only this much later.
asio::awaitable<bool> bind_with_retry(tcp::acceptor& listener, const std::string& address, std::uint16_t port) {
  const auto give_up = std::chrono::steady_clock::now() + kRebindWindow;
  for (;;) {
    if (bind_listener(listener, address, port)) co_return true;
    boost::system::error_code ignored;
    listener.close(ignored);
    if (std::chrono::steady_clock::now() >= give_up) co_return false;
    asio::steady_timer pause(listener.get_executor(), kRebindStep);
    co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

// A task's failure stays inside it: nothing reaches the loop or the commands.
void ignore_failure(std::exception_ptr) {}

// Cancels the listener's pending accept once the token is cancelled. It runs
// on the loop's strand, so it never touches the listener concurrently; a plain
// accept per pass is much cheaper than racing every accept against the token.
asio::awaitable<void> close_on_cancel(std::shared_ptr<tcp::acceptor> listener, CancellationToken token) {
  co_await token.cancelled();
  boost::system::error_code ignored;
  listener->cancel(ignored);
}

// Takes the next connection as a non-blocking descriptor that stays out of
// the event loop: at once when one is waiting in the backlog (the listener is
// non-blocking), otherwise after waiting for one.
asio::awaitable<boost::system::error_code> accept_next(tcp::acceptor& listener, int& fd) {
  for (;;) {
    fd = ::accept4(listener.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) co_return boost::system::error_code{};
    const int error = errno;
    if (error == EINTR || error == ECONNABORTED) continue;  // that one client is gone; the next may be waiting
    if (error != EAGAIN && error != EWOULDBLOCK)
      co_return boost::system::error_code(error, boost::system::system_category());
    const auto [waited] = co_await listener.async_wait(tcp::acceptor::wait_read, asio::as_tuple(asio::use_awaitable));
    if (waited) co_return waited;
  }
}

asio::awaitable<void> portal_accept_loop(std::shared_ptr<tcp::acceptor> listener, asio::any_io_executor io,
                                         PortalServices services, CancellationToken token,
                                         std::shared_ptr<const PortalServerOptions> options) {
  using namespace asio::experimental::awaitable_operators;
  asio::co_spawn(co_await asio::this_coro::executor, close_on_cancel(listener, token), ignore_failure);
  auto gate = std::make_shared<ConnectionGate>(options->max_connections);
  auto next = std::make_unique<PortalConnection>(io);
  for (;;) {
    if (token.is_cancelled()) break;
    if (!gate->has_room()) {
      // Further clients wait in the listen backlog until a connection ends.
      auto r = co_await (gate->wait_for_room() || token.cancelled());
      if (r.index() == 1) break;
      continue;
    }
    auto accept = accept_next(*listener, next->fd);
    const boost::system::error_code ec = co_await std::move(accept);
    if (token.is_cancelled()) break;
    if (ec) {
      // Not raced against the token: a stop during the pause is seen at the next pass.
      asio::steady_timer pause(io, kAcceptErrorPause);
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    next->pass = gate->enter();
    auto serve = portal_serve_at_once(*next, services, *options);
    if (co_await std::move(serve)) {
      next->reset();
      continue;
    }
    // It has to wait for its client: a task of its own, on a strand of its own.
    // Coroutine arguments are named values moved in: GCC 12 destroys a
    // temporary passed to a by-value coroutine parameter twice.
    auto strand = asio::make_strand(io);
    PortalServices served = services;
    auto shared_options = options;
    asio::co_spawn(strand, portal_handle_connection(std::move(next), std::move(served), std::move(shared_options)),
                   ignore_failure);
    next = std::make_unique<PortalConnection>(io);
  }
  // Closing frees the port at once, before the closer task has finished.
  boost::system::error_code ignored;
  listener->close(ignored);
}

}  // namespace

asio::awaitable<void> start_portal_server(CustomerPortalState& state, asio::any_io_executor io, PortalServices services,
                                          std::uint16_t port, PortalServerOptions options) {
  auto slot = co_await state.lock();
  if (auto running = std::exchange(*slot, std::nullopt)) {
    running->cancel();
    // Still under the lock: gives the old loop time to close its listener.
    asio::steady_timer pause(io, kRestartPause);
    co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
  }
  auto strand = asio::make_strand(io);
  auto listener = std::make_shared<tcp::acceptor>(strand);
  if (!co_await bind_with_retry(*listener, options.bind_address, port)) {
    slot.release();
    throw CommandError("Port " + std::to_string(port) + " is in use");
  }
  CancellationToken token;
  *slot = token;
  slot.release();
  auto shared_options = std::make_shared<const PortalServerOptions>(std::move(options));
  asio::co_spawn(strand,
                 portal_accept_loop(std::move(listener), io, std::move(services), token, std::move(shared_options)),
                 ignore_failure);
}

asio::awaitable<void> stop_portal_server(CustomerPortalState& state) {
  auto slot = co_await state.lock();
  if (auto running = std::exchange(*slot, std::nullopt)) running->cancel();
}

}  // namespace quorvane::portal
