#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// The environment a page may add to a child: never a name that chooses the
// program a sidecar runs (QUORVANE_*, PATH, HOME: the sidecars look for their
// slicer through them) or loads code into the child (LD_*, shell start-up
// files, interpreter options). Which program runs stays what the host was
// started with. Answers the refusal text, or nullopt for an admitted name.
std::optional<std::string> child_env_refusal(std::string_view name);

}  // namespace quorvane::host
