#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::slicer {

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// A path's text with invalid sequences replaced (for records and events).
inline std::string path_text(const std::filesystem::path& p) { return utf8_lossy(p.native()); }

std::string ascii_lower(std::string_view s);

// Trims ASCII and Unicode-insignificant white space (space, tab, CR, LF, VT, FF) from both ends.
std::string_view trim_space(std::string_view s);

bool ends_with_ci(std::string_view s, std::string_view suffix);

}  // namespace quorvane::slicer
