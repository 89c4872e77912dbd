#pragma once
#include "commands/marketplace/platform_spacing.h"
#include "lib/http_client.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::marketplace {

struct ProxyRequest {
  std::string platform;
  std::string method;
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;
};

struct ProxyOptions {
  std::chrono::milliseconds backoff_unit{1000};  // waits of 1x and 2x this between attempts
  SpacingClock clock;
  // Judges the URL and every redirect target before anything is sent there.
  std::function<std::optional<std::string>(const std::string& url)> url_check;
};

// Up to three attempts; answers {"attempts", "body", ["exhausted"], "status"}.
boost::asio::awaitable<nlohmann::json> proxy_request(MarketplaceRateLimit& limits, boost::asio::thread_pool& pool,
                                                     const ProxyRequest& request, const ProxyOptions& options);

}  // namespace quorvane::marketplace
