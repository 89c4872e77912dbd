#pragma once
#include "lib/shared_state.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace quorvane::marketplace {

inline constexpr std::chrono::milliseconds kPlatformSpacing{250};

// Monotonic clock and sleep, replaceable in tests.
struct SpacingClock {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Waits until a request of `platform` may go: at least the spacing after the
// previous one. The slot is reserved under the lock before waiting, so calls
// that wait side by side still go out one spacing apart.
boost::asio::awaitable<void> apply_platform_spacing(MarketplaceRateLimit& limits, const std::string& platform,
                                                    const SpacingClock& clock);

}  // namespace quorvane::marketplace
