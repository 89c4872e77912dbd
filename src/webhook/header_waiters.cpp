#include "webhook/header_waiters.h"

#include "webhook/socket_deadline.h"

#include <boost/asio/post.hpp>

namespace quorvane::webhook {

std::uint64_t HeaderWaiters::add(std::shared_ptr<Waiter> waiter) {
  waiter->waiting = true;
  std::lock_guard lk(m_);
  const std::uint64_t key = next_key_++;
  waiting_.emplace(key, std::move(waiter));
  return key;
}

void HeaderWaiters::remove(std::uint64_t key) {
  std::lock_guard lk(m_);
  waiting_.erase(key);
}

bool HeaderWaiters::evict_oldest() {
  std::shared_ptr<Waiter> oldest;
  {
    std::lock_guard lk(m_);
    if (waiting_.empty()) return false;
    oldest = std::move(waiting_.begin()->second);
    waiting_.erase(waiting_.begin());
  }
  auto strand = oldest->strand;
  boost::asio::post(strand, [oldest = std::move(oldest)] {
    if (!oldest->waiting) return;
    if (auto deadline = oldest->deadline.lock()) deadline->expires_after(std::chrono::steady_clock::duration::zero());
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
