#pragma once
#include <string_view>

namespace quorvane::webhook {

// True for "application/json" (parameters such as a charset allowed) and for
// any "application/<name>+json" type; type names compare case-insensitively.
bool is_json_content_type(std::string_view value);

}  // namespace quorvane::webhook
