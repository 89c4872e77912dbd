/*
 * Decides whether the page may set a given environment variable for a child. The name must first
 * be well formed, then match neither the exact list nor a refused prefix. The answer depends on
 * the name alone, so values are not examined here.
 */
#include "host/facilities/shell/child_env.h"

#include <algorithm>
#include <array>

namespace quorvane::host {

namespace {

constexpr std::array<std::string_view, 15> kRefusedNames = {
    "PATH",       "HOME",         "IFS",      "ENV",      "BASH_ENV",   "SHELLOPTS",  "BASHOPTS",     "CDPATH",
    "GCONV_PATH", "NODE_OPTIONS", "PERL5OPT", "PERL5LIB", "PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP"};
// Covers whole families by their start: "LD_PRELOAD" is refused through "LD_". Matching is
// case-sensitive, as Linux variable names are.
constexpr std::array<std::string_view, 3> kRefusedPrefixes = {"QUORVANE_", "LD_", "BASH_FUNC_"};

bool plain_name(std::string_view name) {
  // Rejecting empty names here also makes reading name[0] valid.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::optional<std::string> child_env_refusal(std::string_view name) {
  const std::string shown(name);
  if (!plain_name(name))
    return "environment name \"" + shown + "\" is refused: only letters, digits and _ may name a variable";
  const bool refused = std::find(kRefusedNames.begin(), kRefusedNames.end(), name) != kRefusedNames.end() ||
                       std::any_of(kRefusedPrefixes.begin(), kRefusedPrefixes.end(),
                                   [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
  if (refused)
    return "environment variable " + shown +
           " may not be set by the page: it chooses the program or the code a child runs";
  return std::nullopt;
}

}  // namespace quorvane::host
