#pragma once
#include "lib/reply.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::host {

// The largest message the bridge takes from a page.
inline constexpr std::size_t kMaxBridgeMessage = 64u * 1024u * 1024u;
// The deepest nesting of arrays and objects a message may hold, its own
// object included: values are written back out and walked recursively, so a
// deeper one is refused while it is read.
inline constexpr int kMaxBridgeDepth = 512;

// A page's call: {"id": 7, "cmd": "<name>", "args": {...}} or, for a raw byte
// payload, {"id": 7, "cmd": "<name>", "bytes": "<base64>"}.
struct BridgeCall {
  nlohmann::json id;
  std::string cmd;
  std::variant<nlohmann::json, std::vector<std::uint8_t>> payload;
};

// A message that cannot be handled; answered with `err` under `id` (null when
// the message carried none; for one that cannot be read, the id its first
// member names).
struct BridgeRefusal {
  nlohmann::json id;
  std::string error;
};

std::variant<BridgeCall, BridgeRefusal> parse_call(std::string_view text);

// {"id":…,"ok":…} or {"id":…,"err":"…"}.
std::string reply_text(const nlohmann::json& id, const Reply& reply);
// {"event":"…","payload":…}
std::string event_text(const std::string& event, const nlohmann::json& payload);

}  // namespace quorvane::host
