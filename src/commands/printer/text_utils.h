#pragma once
#include <string>
#include <string_view>

namespace quorvane::printer {

// ASCII white space trimmed from both ends.
std::string_view trim(std::string_view s);
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);
inline bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

// Replaces every invalid UTF-8 sequence with U+FFFD (maximal subparts, as
// the Unicode standard recommends).
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace quorvane::printer
