#pragma once
#include <string>

namespace quorvane {

// Appends the UTF-8 bytes of one Unicode code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

}  // namespace quorvane
