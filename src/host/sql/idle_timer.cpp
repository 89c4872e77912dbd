#include "host/sql/idle_timer.h"

namespace quorvane::host::sql {

IdleTimer::IdleTimer() = default;

IdleTimer::~IdleTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    due_.reset();
    action_ = nullptr;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void IdleTimer::set(Clock::duration after, Action action) {
  bool earlier;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    const auto when = Clock::now() + after;
    earlier = !due_ || when < *due_;
    due_ = when;
    action_ = std::move(action);
    // Started on first use: a database nobody opens a transaction on needs none.
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  // A later moment is found when the thread wakes for the earlier one.
  if (earlier) wake_.notify_one();
}

void IdleTimer::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!due_) {
      wake_.wait(lock);
      continue;
    }
    if (Clock::now() < *due_) {
      wake_.wait_until(lock, *due_);
      continue;
    }
    due_.reset();
    Action action = std::move(action_);
    action_ = nullptr;
    lock.unlock();
    if (action) action();
    lock.lock();
  }
}

}  // namespace quorvane::host::sql
