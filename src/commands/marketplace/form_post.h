#pragma once
#include "lib/http_client.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace quorvane::marketplace {

// The commands set no limit of their own; a peer that never answers would
// hold the task for ever, so one generous bound stands in.
inline constexpr std::chrono::seconds kFormPostTimeout{120};

// One POST with a cookie store of its own; answers the record
// {"status", "body"} (field order kept) or throws the client's text.
// The request's redirect_check judges every redirect; the body is bounded.
boost::asio::awaitable<nlohmann::ordered_json> send_form_post(const HttpRequest& request,
                                                              boost::asio::thread_pool& pool);

// The reply as the shared record {"status", "body"}, the body decoded in the
// charset its Content-Type names.
nlohmann::ordered_json marketplace_http_response(const HttpResponse& response);

}  // namespace quorvane::marketplace
