// The general marketplace proxy: spaced per platform, retried on rate limits,
// server errors and missing replies.
#include "commands/marketplace/marketplace_commands.h"
#include "commands/marketplace/marketplace_proxy.h"
#include "commands/marketplace/platform_spacing.h"

#include "lib/command_error.h"
#include "lib/response_json.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>

namespace quorvane::marketplace {
namespace {

// Counts the first try as well, so there are at most two retries and two waits.
constexpr unsigned kAttempts = 3;

// Upper-cases ASCII letters; other characters have no upper form among the
// five accepted methods, so they can only make the match fail as they should.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Other 4xx answers are final: sending the same request again would not mend them.
bool retryable(long status) { return status == 429 || (status >= 500 && status <= 599); }

// attempt counts from 1, as the shift needs; 0 would make the shift count wrap. The timer suspends
// the coroutine without blocking a thread.
boost::asio::awaitable<void> back_off(unsigned attempt, const ProxyOptions& options) {
  auto wait = options.backoff_unit * (1u << (attempt - 1));  // 1 s, then 2 s
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, wait);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace

boost::asio::awaitable<nlohmann::json> proxy_request(MarketplaceRateLimit& limits, boost::asio::thread_pool& pool,
                                                     const ProxyRequest& request, const ProxyOptions& options) {
  // Checked once before any waiting or sending. The same function goes into each request below as
  // its redirect_check, so redirect targets meet the same rule.
  if (options.url_check)
    if (auto refusal = options.url_check(request.url)) throw CommandError(*refusal);
  auto built = http_client_with_timeout(30);
  if (auto* error = std::get_if<std::string>(&built)) throw CommandError(*error);
  const HttpClient client = std::get<HttpClient>(built);

  std::string last_failure;
  for (unsigned attempt = 1; attempt <= kAttempts; ++attempt) {
    // Retries are spaced too: the platform's turn is awaited on each round, on top of the
    // back-off.
    co_await apply_platform_spacing(limits, request.platform, options.clock);
    const std::string method = upper(request.method);
    static constexpr std::array<std::string_view, 5> kMethods = {"GET", "PUT", "POST", "PATCH", "DELETE"};
    // The comparison uses the upper-cased name, so "patch" is sent as "PATCH", while "HEAD" is
    // refused with an error and not retried.
    if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end()) {
      throw CommandError("Unsupported HTTP method: " + method);
    }
    HttpRequest req;
    req.method = method;
    req.url = request.url;
    req.headers = request.headers;
    req.body = request.body;
    req.redirect_check = options.url_check;
    HttpOutcome outcome = co_await client.send(req, pool);
    if (auto* response = std::get_if<HttpResponse>(&outcome)) {
      // On the third attempt a 429 or 5xx falls through and is returned as a normal answer with
      // its own status and body, without "exhausted".
      if (retryable(response->status) && attempt < kAttempts) {
        co_await back_off(attempt, options);
        continue;
      }
      nlohmann::json out;  // assembled at run time: keys ascending
      out["attempts"] = attempt;
      out["body"] = decode_body_text(response->body, response->header("Content-Type"));
      out["status"] = static_cast<std::uint16_t>(response->status);
      co_return out;
    }
    // Reached only when no reply came. A later failure replaces the text, so the final record
    // carries the last one.
    last_failure = std::get<HttpFailure>(outcome).message;
    if (attempt < kAttempts) co_await back_off(attempt, options);
  }
  // Only a third attempt without a reply ends here: 503, 503, then a failed connection gives
  // attempts 3, status 0 and the connection's error text as body. This is returned, not thrown.
  nlohmann::json out;
  out["attempts"] = kAttempts;
  out["body"] = last_failure;
  out["exhausted"] = true;
  out["status"] = 0;
  co_return out;
}

// Gathers the arguments into a request and hands it to proxy_request together with the rate limit
// kept in the shared state, so separate calls are spaced against each other.
boost::asio::awaitable<nlohmann::ordered_json> marketplace_request(CommandContext& ctx, const CommandArgs& args) {
  ProxyRequest request;
  request.platform = args.text("platform");
  request.method = args.text("method");
  request.url = args.text("url");
  if (args.has("headers")) {
    for (auto& [name, value] : args.text_map("headers")) request.headers.emplace_back(name, value);
  }
  request.body = args.opt_text("body");
  ProxyOptions options;
  // The check captures the app's address rather than the context, so the app must outlive the
  // request.
  AppHandle* app = &ctx.app;
  options.url_check = [app](const std::string& url) { return app->check_command_url("marketplace_request", url); };
  nlohmann::json out =
      co_await proxy_request(*ctx.state.marketplace_rate_limit, ctx.runtime.blocking_pool(), request, options);
  co_return out;
}

}  // namespace quorvane::marketplace
