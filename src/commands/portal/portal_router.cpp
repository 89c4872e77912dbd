/*
 * Answers one parsed request by testing its method and path in a fixed order. Branding and login
 * come first and need no session. A bearer token, if there is one, is then turned into an e-mail,
 * and that e-mail decides between a 401 and the order replies. What matches nothing gets a 404.
 */
#include "commands/portal/portal_router.h"

#include "commands/portal/branding_reply_cache.h"
#include "commands/portal/portal_http.h"
#include "commands/portal/portal_sessions.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace quorvane::portal {

namespace {

// Neither constant is a prefix of the other, so both are tested: "/api/orders" lacks the slash
// that kOrderPrefix ends in.
constexpr std::string_view kOrderPrefix = "/api/order/";
constexpr std::string_view kOrdersPath = "/api/orders";

// Member names in ascending order, compact, standard escaping.
std::string compact(const nlohmann::json& body) {
  // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Strips the prefix as often as it repeats: "/api/order/A-17" and "/api/order//api/order/A-17"
// both give "A-17".
std::string order_number(std::string_view path) {
  while (path.starts_with(kOrderPrefix)) path.remove_prefix(kOrderPrefix.size());
  return std::string(path);
}

}  // namespace

boost::asio::awaitable<std::string> portal_route_request(const std::string& method, const std::string& path,
                                                         const PortalServices& services,
                                                         const std::optional<std::string>& token,
                                                         const PortalClock& clock) {
  if (method == "GET" && path == "/api/branding") {
    PortalBrandingData copy;
    {
      // The lock covers only the copy, so building the reply holds up nobody else.
      auto current = co_await services.branding->lock();
      copy = *current;
    }
    co_return services.branding_reply->reply_for(copy);
  }
  if (method == "POST" && path == "/api/login") {
    co_return portal_http_response("501 Not Implemented",
                                   R"({"error":"login must be initiated from the desktop app"})");
  }
  std::optional<std::string> email;
  if (token) email = co_await portal_validate_session(*services.sessions, *token, clock);

  const std::string_view p = path;
  // Applies to any method and to longer paths: without a session POST /api/orders gets 401, with
  // one it falls through to 404.
  if (!email && (p.starts_with(kOrdersPath) || p.starts_with(kOrderPrefix))) {
    co_return portal_http_response("401 Unauthorized", R"({"error":"unauthorized"})");
  }
  if (email && method == "GET" && p.starts_with(kOrderPrefix)) {
    nlohmann::json body{{"customer_email", *email}, {"order_number", order_number(p)}, {"status", "in_progress"}};
    co_return portal_http_response("200 OK", compact(body));
  }
  if (email && method == "GET" && p == kOrdersPath) {
    nlohmann::json body{{"customer_email", *email}, {"orders", nlohmann::json::array()}};
    co_return portal_http_response("200 OK", compact(body));
  }
  co_return portal_http_response("404 Not Found", R"({"error":"not_found"})");
}

}  // namespace quorvane::portal
