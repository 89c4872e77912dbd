#pragma once
#include "lib/app_handle.h"
#include "lib/cancellation_token.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::printer {

// What one polling task holds for its whole life.
struct PollingTask {
  AppHandle* app = nullptr;
  std::string printer_id;
  std::string protocol;
  std::string base_url;
  std::optional<std::string> api_key;
  std::chrono::steady_clock::duration interval = std::chrono::seconds(30);
  CancellationToken token;
};

// The interval of a polling task: 30 s by default, else 2..600 s.
std::chrono::seconds polling_interval(std::optional<std::uint64_t> interval_secs);

// Polls, emits "printer://status/<id>" after every poll and
// "printer://status-changed/<id>" on the first poll and on every change of
// the status word, then waits the interval; ends when the token is cancelled.
// A poll under way is not cut short: its events still go out.
boost::asio::awaitable<void> printer_polling_loop(PollingTask task);

}  // namespace quorvane::printer
