#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace quorvane {

// A cancellation token with a twin: copies share one state, so the copy kept
// in shared state cancels the task that holds the other. A task races its
// waits against `cancelled()`:
//   using namespace boost::asio::experimental::awaitable_operators;
//   auto r = co_await (timer.async_wait(use_awaitable) || token.cancelled());
class CancellationToken {
 public:
  CancellationToken();

  void cancel() const;
  bool is_cancelled() const;

  // Completes once the token is cancelled (at once when it already is).
  boost::asio::awaitable<void> cancelled() const;

  // Sleeps for `d` unless cancelled first; returns false when cancelled.
  boost::asio::awaitable<bool> sleep_for(std::chrono::steady_clock::duration d) const;

  bool same_as(const CancellationToken& o) const { return state_ == o.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quorvane
