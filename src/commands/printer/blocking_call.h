#pragma once
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace quorvane::printer {

// Runs `fn` (moved from) on the blocking pool and resumes the caller on its
// own executor with the result, or the exception `fn` threw.
//
// GCC 12 destroys non-trivial temporaries of a co_await expression twice
// (a capturing lambda written in the call, a std::string built in the
// argument list). Here and in every coroutine of this area such values are
// named locals passed by reference.
template <class Fn>
boost::asio::awaitable<std::invoke_result_t<Fn&>> on_blocking_pool(boost::asio::thread_pool& pool, Fn& fn) {
  using R = std::invoke_result_t<Fn&>;
  const auto ex = co_await boost::asio::this_coro::executor;
  auto initiation = [&pool, ex](auto handler, Fn f) {
        boost::asio::post(pool, [handler = std::move(handler), f = std::move(f), ex]() mutable {
          std::exception_ptr error;
          R result{};
          try {
            result = f();
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(ex, [handler = std::move(handler), error, result = std::move(result)]() mutable {
            std::move(handler)(error, std::move(result));
          });
        });
      };
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void(std::exception_ptr, R)>(
      std::move(initiation), boost::asio::use_awaitable, std::move(fn));
}

}  // namespace quorvane::printer
