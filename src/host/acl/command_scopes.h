#pragma once
#include "host/acl/scopes.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// The core commands that act on a program, a host or a file the page names
// are held to the grant like the facilities:
// - launch_slicer starts only a program the spawn scope admits;
// - marketplace_request and the sign-in form posts reach only the marketplace
//   services, and download_update only the update service, that the fetch
//   scope lists; the carrier label goes only where the fetch scope admits, and
//   printer polls only to machines of the farm's network it admits;
// - generate_shipping_label_real writes only where the file facility may;
// - download_update writes only into the updates folder of the data folder,
//   rollback_update moves only files of its updates and backups folders.

// Whether `command` may contact `url` (the first address and each redirect):
// the refusal text, or nullopt.
std::optional<std::string> check_command_url(const Scopes& scopes, std::string_view command, std::string_view url);

// Checks a command's arguments before it runs: the refusal text, or nullopt.
// An admitted program is replaced by the file the scope resolved it to, so
// what runs is what was checked. Commands not listed above pass unchanged.
std::optional<std::string> check_command_args(const Scopes& scopes, std::string_view command, nlohmann::json& args);

}  // namespace quorvane::host
