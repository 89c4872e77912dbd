#pragma once
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <deque>
#include <mutex>
#include <utility>

namespace quorvane {

// A lock whose waiters suspend as coroutines instead of blocking a thread.
// A free lock is taken at once, without suspending or posting anything; a
// busy one queues the caller, and each release hands the lock straight to the
// longest waiter (so nobody barges ahead of it), which resumes on its own
// executor, never on the releaser's stack. Usable from any thread.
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

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;
  // Waiters still queued are dropped with their coroutines.
  ~AsyncMutex();

  // co_await lock() returns a guard that releases on destruction.
  boost::asio::awaitable<Guard> lock();

  // Takes the lock if it is free; false leaves nothing queued.
  bool try_lock();

 private:
  // A suspended caller and the executor it resumes on.
  struct Waiter {
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> resume;
  };
  struct Enqueue;

  // Queues `waiter`, or resumes it at once (posted) should the lock have come free.
  void wait_for_turn(Waiter waiter);
  static void resume(Waiter waiter);
  void unlock();

  std::mutex state_;
  bool locked_ = false;         // also true while the lock is on its way to a waiter
  std::deque<Waiter> waiters_;  // arrival order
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
