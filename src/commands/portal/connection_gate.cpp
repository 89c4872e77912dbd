/*
 * Counts the places in use against a fixed maximum and parks a waiter on a timer set to the end of
 * time, so that giving a place back wakes it by cancelling.
 */
#include "commands/portal/connection_gate.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace asio = boost::asio;

namespace quorvane::portal {

bool ConnectionGate::has_room() {
  std::lock_guard lk(m_);
  return active_ < max_;
}

std::size_t ConnectionGate::active() {
  std::lock_guard lk(m_);
  return active_;
}

asio::awaitable<void> ConnectionGate::wait_for_room() {
  auto ex = co_await asio::this_coro::executor;
  std::shared_ptr<asio::steady_timer> timer;
  {
    std::lock_guard lk(m_);
    if (active_ < max_) co_return;
    timer = std::make_shared<asio::steady_timer>(ex, asio::steady_timer::time_point::max());
    // Stored under the same lock as the check, so no leave() falls between them. There is one
    // slot: a second waiter would displace this one.
    waiter_ = timer;
  }
  // leave() cancels the timer on this executor, so it cannot slip in before the wait starts.
  co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
}

// Does not test max_, so the caller checks for room first. The gate must be owned by a shared_ptr,
// which the Pass then shares.
ConnectionGate::Pass ConnectionGate::enter() {
  std::lock_guard lk(m_);
  ++active_;
  return Pass(shared_from_this());
}

void ConnectionGate::leave() {
  std::shared_ptr<asio::steady_timer> waiter;
  {
    std::lock_guard lk(m_);
    --active_;
    waiter.swap(waiter_);
  }
  if (waiter) asio::post(waiter->get_executor(), [waiter] { waiter->cancel(); });
}

}  // namespace quorvane::portal
