#include "lib/async_mutex.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace quorvane {

namespace asio = boost::asio;

// The initiation of a wait: receives the suspended caller's handler.
struct AsyncMutex::Enqueue {
  AsyncMutex* mutex;
  template <class Handler>
  void operator()(Handler&& handler) const {
    auto executor = asio::get_associated_executor(handler);
    mutex->wait_for_turn(Waiter{std::move(executor), std::forward<Handler>(handler)});
  }
};

AsyncMutex::~AsyncMutex() {
  std::deque<Waiter> dropped;
  {
    std::lock_guard lk(state_);
    dropped.swap(waiters_);
  }
}

bool AsyncMutex::try_lock() {
  std::lock_guard lk(state_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  if (try_lock()) co_return Guard(this);
  // A named local: GCC 12 mishandles temporaries inside a co_await expression.
  auto turn = asio::async_initiate<const asio::use_awaitable_t<>&, void()>(Enqueue{this}, asio::use_awaitable);
  co_await std::move(turn);
  // unlock() handed the lock over: it is held on this caller's behalf already.
  co_return Guard(this);
}

void AsyncMutex::wait_for_turn(Waiter waiter) {
  {
    std::lock_guard lk(state_);
    if (locked_) {
      waiters_.push_back(std::move(waiter));
      return;
    }
    locked_ = true;  // released between the caller's first try and now
  }
  resume(std::move(waiter));
}

void AsyncMutex::unlock() {
  std::optional<Waiter> next;
  {
    std::lock_guard lk(state_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  // Posted to the waiter's executor, so a chain of hand-overs never grows a stack.
  resume(std::move(*next));
}

void AsyncMutex::resume(Waiter waiter) { asio::post(waiter.executor, std::move(waiter.resume)); }

}  // namespace quorvane
