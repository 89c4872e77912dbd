#include "lib/cancellation_token.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace asio = boost::asio;

namespace quorvane {

struct CancellationToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex m;
  std::vector<std::weak_ptr<asio::steady_timer>> waiters;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

bool CancellationToken::is_cancelled() const { return state_->cancelled.load(); }

void CancellationToken::cancel() const {
  std::vector<std::weak_ptr<asio::steady_timer>> waiters;
  {
    std::lock_guard lk(state_->m);
    if (state_->cancelled.exchange(true)) return;
    waiters.swap(state_->waiters);
  }
  for (auto& w : waiters) {
    if (auto t = w.lock()) {
      // A timer is not thread-safe: cancel it on its own executor.
      asio::post(t->get_executor(), [t] { t->cancel(); });
    }
  }
}

asio::awaitable<void> CancellationToken::cancelled() const {
  auto ex = co_await asio::this_coro::executor;
  auto timer = std::make_shared<asio::steady_timer>(ex, asio::steady_timer::time_point::max());
  {
    std::lock_guard lk(state_->m);
    if (state_->cancelled.load()) co_return;
    auto& w = state_->waiters;
    w.erase(std::remove_if(w.begin(), w.end(), [](auto& p) { return p.expired(); }), w.end());
    w.push_back(timer);
  }
  // Completes with operation_aborted when cancel() fires, or when the race
  // this wait is part of is decided the other way (then nobody looks).
  co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
}

// One timer that cancel() also reaches: a sleep costs a single wait, not a
// race between two (polling loops sleep thousands of times a minute).
asio::awaitable<bool> CancellationToken::sleep_for(std::chrono::steady_clock::duration d) const {
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, d);
  {
    std::lock_guard lk(state_->m);
    if (state_->cancelled.load()) co_return false;
    auto& w = state_->waiters;
    w.erase(std::remove_if(w.begin(), w.end(), [](auto& p) { return p.expired(); }), w.end());
    w.push_back(timer);
  }
  auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
  co_return !ec && !is_cancelled();
}

}  // namespace quorvane
