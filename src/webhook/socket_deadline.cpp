#include "webhook/socket_deadline.h"

namespace quorvane::webhook {

std::shared_ptr<SocketDeadline> SocketDeadline::create(boost::asio::ip::tcp::socket& socket) {
  return std::shared_ptr<SocketDeadline>(new SocketDeadline(socket));
}

SocketDeadline::SocketDeadline(boost::asio::ip::tcp::socket& socket) : socket_(socket), timer_(socket.get_executor()) {}

void SocketDeadline::expires_after(std::chrono::steady_clock::duration limit) {
  if (expired_) return;  // the connection is ending; nothing gets more time
  limit_at_ = std::chrono::steady_clock::now() + limit;
  if (armed_ && armed_for_ <= limit_at_) return;  // the running wait looks again when it fires
  arm();
}

void SocketDeadline::arm() {
  const std::uint64_t generation = ++generation_;
  armed_ = true;
  armed_for_ = limit_at_;
  timer_.expires_at(limit_at_);
  // A weak reference: a wait that fires after the connection ended finds nothing.
  timer_.async_wait([weak = weak_from_this(), generation](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->on_timer(generation);
  });
}

void SocketDeadline::on_timer(std::uint64_t generation) {
  if (generation != generation_) return;  // an earlier limit re-armed the timer since
  armed_ = false;
  if (std::chrono::steady_clock::now() < limit_at_) {
    arm();  // the limit moved on while this wait ran
    return;
  }
  expired_ = true;
  boost::system::error_code ignored;
  // Cancel ends what is pending; shutdown makes what a composed operation
  // starts next fail at once instead of waiting with no limit.
  socket_.cancel(ignored);
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace quorvane::webhook
