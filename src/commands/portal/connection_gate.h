#pragma once
// Bounds the connections one portal server serves at once. Only the accept
// loop waits for room; connection tasks hand their place back when they end.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace quorvane::portal {

class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
 public:
  // Holds one place until dropped.
  class Pass {
   public:
    Pass() = default;
    explicit Pass(std::shared_ptr<ConnectionGate> g) : gate_(std::move(g)) {}
    Pass(Pass&&) noexcept = default;
    // The place held so far is handed back before the other one is taken over.
    Pass& operator=(Pass&& o) noexcept {
      if (this != &o) {
        release();
        gate_ = std::move(o.gate_);
      }
      return *this;
    }
    ~Pass() { release(); }
    void release() {
      if (gate_) std::exchange(gate_, nullptr)->leave();
    }

   private:
    std::shared_ptr<ConnectionGate> gate_;
  };

  explicit ConnectionGate(std::size_t max) : max_(max == 0 ? 1 : max) {}

  bool has_room();
  // Completes when a place may have become free (the caller checks again).
  boost::asio::awaitable<void> wait_for_room();
  Pass enter();
  std::size_t active();

 private:
  void leave();

  std::mutex m_;
  std::size_t active_ = 0;
  const std::size_t max_;
  std::shared_ptr<boost::asio::steady_timer> waiter_;
};

}  // namespace quorvane::portal
