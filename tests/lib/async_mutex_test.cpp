// The async lock's order and hand-over: a free lock is taken without
// suspending, waiters are served first-in first-out, a release hands the lock
// to the longest waiter (nobody barges in) and resumes it off the releaser's
// stack, and coroutines on several threads never hold it twice.
#include "lib/async_mutex.h"
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <vector>

namespace quorvane {
namespace {

namespace asio = boost::asio;

// Holds the lock until told to let go, from outside any coroutine.
struct Holder {
  std::optional<AsyncMutex::Guard> guard;
};

asio::awaitable<void> take_and_keep(AsyncMutex& m, Holder& holder) { holder.guard.emplace(co_await m.lock()); }

// Takes the lock, notes its turn, and lets go at once.
asio::awaitable<void> take_and_note(AsyncMutex& m, std::vector<int>& order, int id) {
  auto g = co_await m.lock();
  order.push_back(id);
}

// A lock held from the start, on one thread's loop that the test steps:
// poll() runs what is ready, finish() runs everything left.
struct HeldLock {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
  AsyncMutex m;
  Holder holder;
  std::vector<int> order;  // turns taken by the waiters, in order

  HeldLock() {
    asio::co_spawn(io, take_and_keep(m, holder), asio::detached);
    poll();
  }
  void poll() { io.poll(); }
  void finish() {
    work.reset();
    io.run();
  }
  // Waiters `from` to `to` - 1, each reaching its wait before the next arrives.
  void queue(int from, int to) {
    for (int id = from; id < to; ++id) {
      asio::co_spawn(io, take_and_note(m, order, id), asio::detached);
      poll();
    }
  }
};

std::vector<int> ids(int count) {
  std::vector<int> out;
  for (int id = 0; id < count; ++id) out.push_back(id);
  return out;
}

TEST(AsyncMutexOrder, FreeLockIsTakenWithoutSuspending) {
  asio::io_context io;
  AsyncMutex m;
  bool other_ran = false;
  bool taken_before_other = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // Queued ahead of the lock: it would run first, had the lock suspended.
        asio::post(io, [&] { other_ran = true; });
        auto g = co_await m.lock();
        taken_before_other = !other_ran && g.owns_lock();
      },
      asio::detached);
  io.run();
  EXPECT_TRUE(taken_before_other);
  EXPECT_TRUE(m.try_lock()) << "the guard released the lock";
}

TEST(AsyncMutexOrder, WaitersAreServedFirstInFirstOut) {
  for (const int waiters : {1, 2, 7, 64}) {
    SCOPED_TRACE(waiters);
    HeldLock held;
    ASSERT_TRUE(held.holder.guard.has_value());
    held.queue(0, waiters);
    EXPECT_TRUE(held.order.empty()) << "nobody gets in while the lock is held";
    held.holder.guard.reset();
    held.finish();
    EXPECT_EQ(held.order, ids(waiters));
  }
}

TEST(AsyncMutexOrder, ReleaseHandsOverToTheQueueNotToANewcomer) {
  HeldLock held;
  held.queue(0, 3);
  held.holder.guard.reset();
  // The first waiter owns the lock now, though it has not resumed yet.
  EXPECT_FALSE(held.m.try_lock());
  asio::co_spawn(held.io, take_and_note(held.m, held.order, 99), asio::detached);
  held.finish();
  EXPECT_EQ(held.order, (std::vector<int>{0, 1, 2, 99}));
  EXPECT_TRUE(held.m.try_lock());
}

TEST(AsyncMutexOrder, WaiterResumesAfterTheReleaserHasReturned) {
  HeldLock held;
  bool releaser_returned = false;
  bool waiter_saw_return = false;
  asio::co_spawn(
      held.io,
      [&]() -> asio::awaitable<void> {
        auto g = co_await held.m.lock();
        waiter_saw_return = releaser_returned;
      },
      asio::detached);
  held.poll();
  asio::post(held.io, [&] {
    held.holder.guard.reset();
    releaser_returned = true;
  });
  held.finish();
  EXPECT_TRUE(waiter_saw_return);
}

// A long chain of hand-overs: had each release resumed the next waiter on its
// own stack, this would nest 20,000 deep.
TEST(AsyncMutexOrder, LongChainOfHandOversDoesNotNest) {
  constexpr int kChain = 20000;
  HeldLock held;
  held.order.reserve(kChain);
  for (int id = 0; id < kChain; ++id) asio::co_spawn(held.io, take_and_note(held.m, held.order, id), asio::detached);
  held.poll();
  held.holder.guard.reset();
  held.finish();
  EXPECT_TRUE(held.order == ids(kChain));
}

// Many coroutines on four threads, half of them holding the lock across a
// suspension, half letting go at once (the path without a wait): the lock is
// never held twice and no turn is lost.
TEST(AsyncMutexOrder, ManyCoroutinesOnSeveralThreadsNeverHoldItTwice) {
  Runtime rt(4);
  AsyncMutex m;
  std::atomic<int> inside{0};
  std::atomic<int> max_inside{0};
  long total = 0;  // written only under the lock
  constexpr int kTasks = 64, kRounds = 200;
  std::vector<std::future<void>> done;
  for (int t = 0; t < kTasks; ++t) {
    done.push_back(asio::co_spawn(
        rt.executor(),
        [&, t]() -> asio::awaitable<void> {
          for (int r = 0; r < kRounds; ++r) {
            auto g = co_await m.lock();
            const int now = ++inside;
            int seen = max_inside.load();
            while (now > seen && !max_inside.compare_exchange_weak(seen, now)) {}
            ++total;
            if ((t + r) % 2 == 0) {
              auto ex = co_await asio::this_coro::executor;
              auto yield = asio::post(ex, asio::use_awaitable);
              co_await std::move(yield);
            }
            --inside;
          }
        },
        asio::use_future));
  }
  for (auto& f : done) f.get();
  EXPECT_EQ(max_inside.load(), 1);
  EXPECT_EQ(total, long{kTasks} * kRounds);
  EXPECT_TRUE(m.try_lock());
}

}  // namespace
}  // namespace quorvane
