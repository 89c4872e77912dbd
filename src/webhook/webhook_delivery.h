#pragma once
// What the core checks of a posted job before it answers for it, and the id
// that makes it one print job however many pages receive it.
#include "webhook/webhook_payload.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::webhook {

// Why the job cannot be recorded as posted, or nullopt.
std::optional<std::string> unrecordable_reason(const WebhookPayload& p);

// A new delivery id: a random version-4 UUID in lower case; empty when the
// random generator fails.
std::string new_delivery_id();

// The event payload: the record's JSON with its delivery id added last.
nlohmann::json delivery_json(const WebhookPayload& p, const std::string& delivery_id);

}  // namespace quorvane::webhook
