#pragma once
// Sends one request on a kept connection through the awaited path and waits
// for its outcome.
#include "lib/http_client.h"
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace quorvane::testing {

inline boost::asio::awaitable<HttpOutcome> awaited(HttpClient c, const HttpRequest& request,
                                                   HttpConnection& connection) {
  auto sending = c.send(request, connection);
  co_return co_await std::move(sending);
}

inline HttpOutcome send_awaited(Runtime& rt, const HttpClient& c, const HttpRequest& request,
                                HttpConnection& connection) {
  return boost::asio::co_spawn(rt.executor(), awaited(c, request, connection), boost::asio::use_future).get();
}

}  // namespace quorvane::testing
