#pragma once
#include "lib/app_handle.h"
#include "lib/cancellation_token.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::printer {

// What one link task owns.
struct LinkParams {
  AppHandle* app = nullptr;
  std::string client_id;
  std::string host;
  std::string access_code;
  std::string topic;
  std::string printer_id;
  std::string serial;  // the printer whose certificate is pinned
  CancellationToken token;
};

// The parts of a link that tests replace: the broker port and the back-off wait.
struct LinkEnv {
  std::uint16_t port = 8883;
  std::chrono::steady_clock::duration connect_timeout = std::chrono::seconds(5);
  // Waits out one back-off delay; returns false when the token is cancelled first.
  std::function<boost::asio::awaitable<bool>(std::chrono::seconds, const CancellationToken&)> backoff_wait;
};

// Port 8883 and real waits, unless a test installed its own.
LinkEnv current_link_env();
// Test-only: the environment every new link gets; nullopt restores the real one.
void set_link_env_for_tests(std::optional<LinkEnv> env);

// "quorvane_" and the serial's first 8 bytes, cut back to a character boundary.
std::string bambu_client_id(std::string_view serial);
std::string bambu_report_topic(std::string_view serial);

// Connects, forwards each report as "printer://bambu-status/<id>", reports
// each break as "printer://bambu-disconnect/<id>" and reconnects after 1, 2,
// 4 ... 60 s until the token is cancelled. Must run on a strand.
boost::asio::awaitable<void> bambu_mqtt_task(LinkParams params, LinkEnv env);

}  // namespace quorvane::printer
