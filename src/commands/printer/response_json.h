#pragma once
#include "lib/http_client.h"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace quorvane::printer {

// Reads a whole response body as one JSON value, whatever its status and
// headers. Our client has already read the body (a failed body read is a
// failed request), so the only error left is the parser's own message.
std::variant<nlohmann::json, std::string> response_json(const HttpResponse& response);

}  // namespace quorvane::printer
