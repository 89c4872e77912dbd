#pragma once
// The job an automation service posts to the webhook, how it is read from a
// request body, and its two written forms (event JSON and log line).
#include "lib/json_reader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::webhook {

struct WebhookPayload {
  std::string source;
  std::optional<std::string> model_name;
  std::optional<std::string> filament_material;
  std::optional<std::int32_t> quantity;
  std::optional<std::string> order_id;
  std::optional<std::string> notes;

  bool operator==(const WebhookPayload&) const = default;
};

// Reads the first JSON value of `body` as a payload: an object keyed by the
// field names, or an array of the six fields in order. Whatever follows that
// value is not examined. Failures carry the key or index they arose under.
std::variant<WebhookPayload, json_reader::ReadError> read_webhook_payload(std::string_view body);

// The compact JSON object, fields in declaration order, absent ones as null.
std::string webhook_payload_json_text(const WebhookPayload& p);

// The same record as a JSON value, for emitting as an event payload.
nlohmann::json webhook_payload_json(const WebhookPayload& p);

// One log line: WebhookPayload { source: "zapier", model_name: None, ... }
std::string webhook_payload_text(const WebhookPayload& p);

}  // namespace quorvane::webhook
