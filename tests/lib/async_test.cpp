/*
 * Checks the async lock and the cancellation token by spawning coroutines on a `Runtime` and
 * collecting them through futures, whose `get` blocks the test thread and rethrows what a
 * coroutine threw. The token tests rest on the result of `sleep_for`: true when the full time
 * passed, false when cancellation ended it.
 */
#include "lib/async_mutex.h"
#include "lib/cancellation_token.h"
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>

namespace quorvane {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(AsyncMutex, SerialisesCoroutinesAcrossWorkers) {
  Runtime rt(4);
  AsyncMutex m;
  // Plain ints suffice, as the coroutines touch them only under the lock and the test reads them
  // after every future is done.
  int inside = 0, max_inside = 0, total = 0;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 50; ++i) {
    done.push_back(asio::co_spawn(
        rt.executor(),
        [&]() -> asio::awaitable<void> {
          auto g = co_await m.lock();
          max_inside = std::max(max_inside, ++inside);
          // Suspending with the lock held lets other coroutines reach `lock()`; a second holder
          // would raise `max_inside` to 2.
          asio::steady_timer t(co_await asio::this_coro::executor, 1ms);
          co_await t.async_wait(asio::use_awaitable);
          ++total;
          --inside;
        },
        asio::use_future));
  }
  for (auto& f : done) f.get();
  EXPECT_EQ(max_inside, 1);
  EXPECT_EQ(total, 50);
}

TEST(CancellationToken, CancelWakesASleeperAndTwinsShareState) {
  Runtime rt(2);
  CancellationToken token;
  CancellationToken twin = token;
  auto f = asio::co_spawn(
      rt.executor(), [token]() -> asio::awaitable<bool> { co_return co_await token.sleep_for(10s); }, asio::use_future);
  std::this_thread::sleep_for(50ms);
  auto start = std::chrono::steady_clock::now();
  twin.cancel();
  EXPECT_FALSE(f.get());
  // The limit is far below the 10 s sleep, so passing means the cancel ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(token.same_as(twin));
}

TEST(CancellationToken, SleepEndsNormallyWhenNotCancelled) {
  Runtime rt(1);
  CancellationToken token;
  auto f = asio::co_spawn(
      rt.executor(), [token]() -> asio::awaitable<bool> { co_return co_await token.sleep_for(10ms); },
      asio::use_future);
  EXPECT_TRUE(f.get());
  // An already cancelled token returns at once.
  token.cancel();
  auto g = asio::co_spawn(
      rt.executor(), [token]() -> asio::awaitable<bool> { co_return co_await token.sleep_for(10s); }, asio::use_future);
  EXPECT_FALSE(g.get());
}

}  // namespace
}  // namespace quorvane
