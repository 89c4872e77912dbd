#pragma once
#include <string>
#include <string_view>

namespace quorvane::host {

// `text` (UTF-8) as a double-quoted JavaScript string literal: quotes, backslashes,
// control characters and the two line separators U+2028 and U+2029 escaped.
std::string js_string_literal(std::string_view text);

}  // namespace quorvane::host
