#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::printer {

// One device that answered the SSDP search; field order is the JSON order.
struct DiscoveredPrinter {
  std::string ip;
  std::uint16_t port = 80;
  std::optional<std::string> name;
  std::optional<std::string> model;
  std::optional<std::string> serial;
  std::string firmware_type;
  std::string raw_headers;
};

nlohmann::ordered_json to_json(const DiscoveredPrinter& p);

// The search datagram sent to both SSDP ports (94 bytes).
std::string_view ssdp_search_text();

// Turns one decoded answer into a record; nothing for a blank answer.
std::optional<DiscoveredPrinter> parse_ssdp_response(std::string_view text, const std::string& sender_ip,
                                                     std::uint16_t sender_port);

// Sends the search and collects answers until a receive waits longer than
// `receive_timeout`. Blocks the calling thread. Returns the records (one per
// address) or the socket set-up error text.
std::variant<std::vector<DiscoveredPrinter>, std::string> discover_ssdp_printers(
    std::chrono::milliseconds receive_timeout = std::chrono::seconds(5));

}  // namespace quorvane::printer
