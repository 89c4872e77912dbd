#pragma once
// A time limit over one connection's pending reads and writes. When it runs
// out the socket is cancelled and shut down, never closed: the connection's
// own task stays the only one that closes the descriptor, so no read can
// begin on a descriptor that another handler has just closed (or that the
// system has already handed to a new connection). The socket and the timer
// share the connection's strand, so the expiry never runs beside the task.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>

namespace quorvane::webhook {

class SocketDeadline : public std::enable_shared_from_this<SocketDeadline> {
 public:
  // `socket` must outlive this object and run on a strand of its own.
  static std::shared_ptr<SocketDeadline> create(boost::asio::ip::tcp::socket& socket);

  // Replaces the running limit, if any, by `limit` from now.
  void expires_after(std::chrono::steady_clock::duration limit);
  // True once a limit ran out; every later read or write then fails at once.
  bool expired() const { return expired_; }

 private:
  explicit SocketDeadline(boost::asio::ip::tcp::socket& socket);
  void arm();
  void on_timer(std::uint64_t generation);

  boost::asio::ip::tcp::socket& socket_;
  boost::asio::steady_timer timer_;
  // Moving the limit later does not touch the timer: a wait that fires before
  // the limit waits again. Only an earlier limit re-arms it, so a request
  // costs no timer cancellation.
  std::chrono::steady_clock::time_point limit_at_{};
  std::chrono::steady_clock::time_point armed_for_{};
  bool armed_ = false;
  std::uint64_t generation_ = 0;
  bool expired_ = false;
};

}  // namespace quorvane::webhook
