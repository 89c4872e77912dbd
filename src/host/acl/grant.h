#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host {

// The grant of window "main" as data: which operations the page may request
// ("<facility>|<operation>") and the allow entries that admit their arguments.
struct Grant {
  std::set<std::string> operations;
  std::map<std::string, std::vector<nlohmann::json>> command_scopes;   // by operation
  std::map<std::string, std::vector<nlohmann::json>> facility_scopes;  // by facility
};

// Parses a grant document; throws std::runtime_error naming what is malformed.
Grant parse_grant(std::string_view text);

// The grant compiled into the executable, parsed on first use.
const Grant& builtin_grant();

// The application configuration (identity, window, sidecars) compiled in.
const nlohmann::json& builtin_application();

// The grant of window "main": is this facility operation granted at all?
// Returns the refusal text ("Command <op> not allowed by ACL") or nullopt.
std::optional<std::string> check_operation_granted(std::string_view op);

// The embedded configuration files (generated at build time).
std::string_view embedded_grant_json();
std::string_view embedded_application_json();

}  // namespace quorvane::host
