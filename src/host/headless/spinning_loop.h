#pragma once
#include <boost/asio/io_context.hpp>

#include <chrono>

namespace quorvane::host::headless {

// Runs an io_context on the calling thread. A page waits for each answer
// before it sends its next call, and the next one usually comes within
// microseconds of the answer; after a page was heard from, the loop polls
// for a short while before it goes to sleep, saving a wake-up that costs
// more than most calls. Other work (events, writes) never makes it spin.
class SpinningLoop {
 public:
  static constexpr std::chrono::microseconds kSpin{200};

  explicit SpinningLoop(boost::asio::io_context& io) : io_(io) {}

  // Runs until the io_context is stopped.
  void run();
  // A page's message was handled: keep polling a little longer. Call it on
  // the loop's own thread.
  void heard() { heard_ = true; }

 private:
  boost::asio::io_context& io_;
  bool heard_ = false;
};

}  // namespace quorvane::host::headless
