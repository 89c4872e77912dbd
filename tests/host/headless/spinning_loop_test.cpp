// The bridge connections' loop: everything posted runs, in order, whether it
// comes while the loop sleeps or while it polls after a page was heard from.
#include "host/headless/spinning_loop.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace quorvane::host::headless {
namespace {

namespace asio = boost::asio;

TEST(SpinningLoop, RunsWhatIsPostedInOrderAndEndsWhenStopped) {
  for (bool pages_heard : {false, true}) {
    asio::io_context io{1};
    auto idle = asio::make_work_guard(io);
    SpinningLoop loop{io};
    std::thread runner([&] { loop.run(); });

    std::vector<int> ran;  // touched on the loop's thread only
    constexpr int kPosts = 2000;
    std::promise<void> all_ran;
    for (int i = 0; i < kPosts; ++i) {
      asio::post(io, [&, i] {
        if (pages_heard && i % 3 == 0) loop.heard();
        ran.push_back(i);
        if (i == kPosts - 1) all_ran.set_value();
      });
      if (i % 100 == 0) std::this_thread::yield();  // some arrive while it sleeps, some while it polls
    }
    all_ran.get_future().wait();
    io.stop();
    runner.join();  // returns: a stopped loop neither sleeps nor spins
    ASSERT_EQ(ran.size(), static_cast<size_t>(kPosts)) << "heard: " << pages_heard;
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);
  }
}

TEST(SpinningLoop, StopsWhileSpinningAfterAPageWasHeard) {
  asio::io_context io{1};
  auto idle = asio::make_work_guard(io);
  SpinningLoop loop{io};
  std::atomic<bool> heard{false};
  asio::post(io, [&] {
    loop.heard();
    heard = true;
  });
  std::thread runner([&] { loop.run(); });
  while (!heard) std::this_thread::yield();
  io.stop();
  runner.join();
}

}  // namespace
}  // namespace quorvane::host::headless
