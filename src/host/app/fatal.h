#pragma once
#include <string>

namespace quorvane::host {

// Ends the process after a failure during start-up: the text on standard
// error, exit code 101, nothing waited for.
[[noreturn]] void fatal_error(const std::string& text);

}  // namespace quorvane::host
