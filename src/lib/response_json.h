#pragma once
// Turns the reply of an outside HTTP service into one JSON value. Callers look
// at the status first; this reads only the body and the declared charset.
#include "lib/http_client.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane {

// The body decoded to UTF-8 text: a byte-order mark wins over the charset
// parameter of `content_type`, unknown or missing charsets read as UTF-8, and
// malformed sequences become U+FFFD (decoding never fails).
std::string decode_body_text(std::string_view body, const std::optional<std::string>& content_type);

// The body parsed as exactly one JSON value, or the reader's error text
// ("expected value at line 1 column 1"), with no prefix of its own.
std::variant<nlohmann::json, std::string> response_json(const HttpResponse& response);

}  // namespace quorvane
