#pragma once
#include <optional>
#include <string_view>

namespace quorvane::system {

// Compares two Semantic Versioning 2.0.0 texts by precedence: -1, 0 or 1;
// build metadata is ignored. nullopt when either text is not a valid version.
std::optional<int> compare_semver(std::string_view a, std::string_view b);

// True exactly when `available` has higher precedence than `current`; a text
// that is not a valid version never counts as newer.
bool is_newer_version(std::string_view available, std::string_view current);

}  // namespace quorvane::system
