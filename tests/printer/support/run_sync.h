#pragma once
// Runs one awaitable on a runtime and waits for its result.
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace quorvane::testing {

template <class T>
T run_sync(Runtime& rt, boost::asio::awaitable<T> aw) {
  return boost::asio::co_spawn(rt.executor(), std::move(aw), boost::asio::use_future).get();
}

}  // namespace quorvane::testing
