#pragma once
#include <string>

namespace quorvane::host {

// Hands one URL or path to the desktop's default program (xdg-open with one
// argument, never a shell); waits for xdg-open and throws FacilityError when
// it cannot start or fails.
void xdg_open(const std::string& target);

}  // namespace quorvane::host
