#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::shipping {

// Keeps A-Z, a-z, 0-9, "-", "." and "_"; every other character (a multi-byte
// one counting once) becomes "_". An empty result is "file".
std::string sanitize_file_name(std::string_view text);

// Follows a dotted path: digit pieces index arrays, other pieces name object
// members, empty pieces are skipped. nullptr when nothing stands there.
const nlohmann::json* json_lookup_path(const nlohmann::json& value, std::string_view path);

// The compact JSON text of `value` (object keys ascending), or the
// serialiser's own text when it cannot be written.
std::optional<std::string> json_error_to_string(const nlohmann::json& value, std::string& text_out);

// Standard base64 (RFC 4648, "+" "/", "=" padding required and canonical).
// Returns the bytes, or the decoder's reason.
std::optional<std::string> decode_base64_strict(std::string_view text, std::vector<unsigned char>& out);

// The first `max_bytes` bytes of UTF-8 text, cut before a character that
// would not fit whole.
std::string utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace quorvane::shipping
