#pragma once
// Runs a blocking function on a thread pool and resumes the awaiting
// coroutine on its own executor with the result (or the exception).
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace quorvane::system {

// GCC 12 destroys non-trivial temporaries of a co_await expression (and
// temporaries passed by value to a coroutine) twice: `fn` is taken by
// reference, and callers pass a named local.
template <class Fn>
boost::asio::awaitable<std::invoke_result_t<std::decay_t<Fn>&>> call_on_pool(boost::asio::thread_pool& pool, Fn&& fn) {
  using Work = std::decay_t<Fn>;
  using R = std::invoke_result_t<Work&>;
  auto initiate = [&pool](auto handler, Work work) {
    auto home = boost::asio::get_associated_executor(handler);
    boost::asio::post(pool, [handler = std::move(handler), work = std::move(work), home]() mutable {
      std::exception_ptr error;
      R result{};
      try {
        result = work();
      } catch (...) {
        error = std::current_exception();
      }
      boost::asio::post(home, [handler = std::move(handler), error, result = std::move(result)]() mutable {
        std::move(handler)(error, std::move(result));
      });
    });
  };
  // Named locals, never temporaries, inside co_await (see above).
  Work work(std::forward<Fn>(fn));
  auto op = boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(std::exception_ptr, R)>(
      std::move(initiate), boost::asio::use_awaitable, std::move(work));
  co_return co_await std::move(op);
}

}  // namespace quorvane::system
