#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// The grant of window "main": is this facility operation granted at all?
// Returns the refusal text ("Command <op> not allowed by ACL") or nullopt.
std::optional<std::string> check_operation_granted(std::string_view op);

}  // namespace quorvane::host
