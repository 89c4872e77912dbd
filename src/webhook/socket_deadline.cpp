#include "webhook/socket_deadline.h"

namespace quorvane::webhook {

std::shared_ptr<SocketDeadline> SocketDeadline::create(boost::asio::ip::tcp::socket& socket) {
  return std::shared_ptr<SocketDeadline>(new SocketDeadline(socket));
}

SocketDeadline::SocketDeadline(boost::asio::ip::tcp::socket& socket) : socket_(socket), timer_(socket.get_executor()) {}

void SocketDeadline::expires_after(std::chrono::steady_clock::duration limit) {
  if (expired_) return;  // the connection is ending; nothing gets more time
  const std::uint64_t generation = ++generation_;
  timer_.expires_after(limit);
  // A weak reference: a wait that fires after the connection ended finds nothing.
  timer_.async_wait([weak = weak_from_this(), generation](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->run_out(generation);
  });
}

void SocketDeadline::run_out(std::uint64_t generation) {
  if (generation != generation_) return;  // a newer limit replaced this one
  expired_ = true;
  boost::system::error_code ignored;
  // Cancel ends what is pending; shutdown makes what a composed operation
  // starts next fail at once instead of waiting with no limit.
  socket_.cancel(ignored);
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace quorvane::webhook
