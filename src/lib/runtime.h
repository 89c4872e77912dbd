#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <thread>
#include <type_traits>
#include <vector>

namespace quorvane {

// The async runtime: one io_context run by one worker per logical processor,
// a pool for blocking work (scans, libcurl transfers, file walks), and one
// thread for many small periodic tasks (the printer fleet's polls): an event
// there is served by the thread that saw it, where on the shared workers each
// one first wakes an idle worker, which costs more than the task itself.
class Runtime {
 public:
  explicit Runtime(unsigned workers = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io() { return io_; }
  boost::asio::any_io_executor executor() { return io_.get_executor(); }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }
  boost::asio::any_io_executor periodic_executor() { return periodic_.get_executor(); }

  void stop();

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
  boost::asio::io_context periodic_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> periodic_work_{periodic_.get_executor()};
  std::thread periodic_thread_;
};

namespace detail {
template <class Fn>
boost::asio::awaitable<std::invoke_result_t<Fn&>> call_blocking(Fn& fn) {
  co_return fn();
}
}  // namespace detail

// Runs `fn` on the blocking pool and resumes the caller on its own executor
// with its result, or the exception it threw. `fn` is a named local of the
// caller, taken by reference: GCC 12 destroys non-trivial temporaries of a
// co_await expression, and by-value coroutine arguments built inside one,
// twice.
template <class Fn>
boost::asio::awaitable<std::invoke_result_t<Fn&>> run_blocking(boost::asio::thread_pool& pool, Fn& fn) {
  auto task = detail::call_blocking<Fn>(fn);
  auto op = boost::asio::co_spawn(pool, std::move(task), boost::asio::use_awaitable);
  co_return co_await std::move(op);
}

}  // namespace quorvane
