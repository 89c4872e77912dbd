#pragma once
#include "lib/http_client.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::printer {

// The printer status record: seven keys in ascending order.
nlohmann::json offline_status(const std::string& printer_id);
nlohmann::json unknown_status(const std::string& printer_id);

// Asks one Moonraker or OctoPrint printer for its state. Never fails: an
// unreachable printer or an unusable answer gives the "offline" record. The
// requests run on the caller's executor.
boost::asio::awaitable<nlohmann::json> poll_printer_status(const std::string& printer_id,
                                                           const std::optional<std::string>& protocol,
                                                           const std::optional<std::string>& base_url,
                                                           const std::optional<std::string>& api_key);

// The same through `connection`, which a polling task keeps from poll to poll:
// the printer's connection stays open between polls. Each request still has
// the 5 s time-out, and a failure is this printer's alone.
boost::asio::awaitable<nlohmann::json> poll_printer_status(HttpConnection& connection, const std::string& printer_id,
                                                           const std::optional<std::string>& protocol,
                                                           const std::optional<std::string>& base_url,
                                                           const std::optional<std::string>& api_key);

// Answer mappings, exposed for tests. `job` is null when the job request failed.
nlohmann::json octoprint_record(const std::string& printer_id, const nlohmann::json& printer,
                                const nlohmann::json* job);
nlohmann::json moonraker_record(const std::string& printer_id, const nlohmann::json& body);

// Seconds to whole minutes: nearest, halves away from zero, saturated to 64 bits, NaN to 0.
std::int64_t whole_minutes(double seconds);

}  // namespace quorvane::printer
