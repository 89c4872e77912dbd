#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <mutex>
#include <utility>

namespace quorvane {

// A lock whose waiters suspend as coroutines instead of blocking a thread.
// Waiters are served in arrival order. Usable from any thread.
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (m_ != nullptr) std::exchange(m_, nullptr)->unlock();
    }
    bool owns_lock() const { return m_ != nullptr; }

   private:
    AsyncMutex* m_ = nullptr;
  };

  // co_await lock() returns a guard that releases on destruction.
  boost::asio::awaitable<Guard> lock() {
    auto ex = co_await boost::asio::this_coro::executor;
    Channel* channel;
    {
      std::lock_guard lk(init_);
      if (!channel_) channel_ = std::make_unique<Channel>(ex, 1);
      channel = channel_.get();
    }
    // The channel holds at most one value: the holder's. Later senders queue.
    co_await channel->async_send(boost::system::error_code{}, boost::asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  void unlock() {
    channel_->try_receive([](boost::system::error_code) {});
  }

  std::mutex init_;
  std::unique_ptr<Channel> channel_;
};

// A value behind an AsyncMutex. Holders share it through a shared_ptr.
template <class T>
class Guarded {
 public:
  template <class... A>
  explicit Guarded(A&&... a) : value_(std::forward<A>(a)...) {}

  class Access {
   public:
    Access(AsyncMutex::Guard g, T* v) : guard_(std::move(g)), v_(v) {}
    T& operator*() { return *v_; }
    T* operator->() { return v_; }
    void release() {
      guard_.release();
      v_ = nullptr;
    }

   private:
    AsyncMutex::Guard guard_;
    T* v_;
  };

  boost::asio::awaitable<Access> lock() {
    auto g = co_await mutex_.lock();
    co_return Access(std::move(g), &value_);
  }

 private:
  AsyncMutex mutex_;
  T value_;
};

}  // namespace quorvane
