#pragma once
// One timer per connection task bounds its read and then its write: when a
// limit passes, the socket's pending operation is cancelled (the socket stays
// usable, so a request that ran out of time is still answered from what
// came). Cheaper than racing every operation against a timer of its own.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <memory>

namespace quorvane::portal {

class ConnectionLimit {
 public:
  // `strand` is the executor of the task that owns `socket`: the timer's
  // handler then never runs beside that task's operations on it.
  ConnectionLimit(boost::asio::ip::tcp::socket& socket, const boost::asio::any_io_executor& strand);
  ~ConnectionLimit();
  ConnectionLimit(const ConnectionLimit&) = delete;
  ConnectionLimit& operator=(const ConnectionLimit&) = delete;

  // Starts a new limit, replacing the one running.
  void start(boost::asio::steady_timer::duration limit);
  // True when the limit started last has passed.
  bool ran_out() const { return state_->ran_out; }

 private:
  struct State {
    boost::asio::ip::tcp::socket* socket = nullptr;
    std::uint64_t generation = 0;
    bool ran_out = false;
  };
  boost::asio::steady_timer timer_;
  std::shared_ptr<State> state_;
};

}  // namespace quorvane::portal
