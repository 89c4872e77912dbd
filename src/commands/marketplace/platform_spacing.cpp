/*
 * Gives out send times per platform: the map keeps the last slot handed out, which may lie in the
 * future, and the caller sleeps only after the lock's scope has closed.
 */
#include "commands/marketplace/platform_spacing.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::marketplace {

boost::asio::awaitable<void> apply_platform_spacing(MarketplaceRateLimit& limits, const std::string& platform,
                                                    const SpacingClock& clock) {
  const auto now = clock.now();
  auto slot = now;
  {
    auto map = co_await limits.lock();
    auto it = map->find(platform);
    // With 1000 ms stored and now at 1100, the slot becomes 1250; a second caller at 1100 then
    // gets 1500.
    if (it != map->end() && it->second + kPlatformSpacing > now) slot = it->second + kPlatformSpacing;
    (*map)[platform] = slot;  // the next caller measures from this reserved slot
  }
  if (slot > now) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, slot);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

}  // namespace quorvane::marketplace
