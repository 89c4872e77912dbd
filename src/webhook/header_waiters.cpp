#include "webhook/header_waiters.h"

#include "webhook/socket_deadline.h"

#include <boost/asio/post.hpp>

namespace quorvane::webhook {

std::uint64_t HeaderWaiters::add(std::shared_ptr<Waiter> waiter) {
  waiter->state = State::Waiting;
  std::lock_guard lk(m_);
  const std::uint64_t key = next_key_++;
  waiting_.emplace(key, std::move(waiter));
  return key;
}

bool HeaderWaiters::finish(std::uint64_t key, Waiter& waiter) {
  {
    std::lock_guard lk(m_);
    waiting_.erase(key);
  }
  return waiter.state.exchange(State::Idle) != State::Evicted;
}

bool HeaderWaiters::evict_oldest(std::uint64_t newcomer) {
  std::shared_ptr<Waiter> evicted;
  {
    std::lock_guard lk(m_);
    // One whose headers have just arrived is still listed until it finishes:
    // it keeps its slot, and the next oldest gives way instead.
    while (!waiting_.empty() && waiting_.begin()->first < newcomer && !evicted) {
      auto oldest = std::move(waiting_.begin()->second);
      waiting_.erase(waiting_.begin());
      State expected = State::Waiting;
      if (oldest->state.compare_exchange_strong(expected, State::Evicted)) evicted = std::move(oldest);
    }
  }
  if (!evicted) return false;
  auto strand = evicted->strand;
  // A connection whose read has not started yet finds its state and closes;
  // one that is reading has the read ended by its deadline.
  boost::asio::post(strand, [evicted = std::move(evicted)] {
    if (auto deadline = evicted->deadline.lock()) deadline->expires_after(std::chrono::steady_clock::duration::zero());
  });
  return true;
}

void HeaderWaiters::clear() {
  std::lock_guard lk(m_);
  waiting_.clear();
}

std::size_t HeaderWaiters::size() {
  std::lock_guard lk(m_);
  return waiting_.size();
}

}  // namespace quorvane::webhook
