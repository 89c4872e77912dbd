/*
 * Declares the system area's command handlers, which take the command context and the call's
 * arguments and answer with JSON. The awaitable ones are coroutines that hold both parameters by
 * reference, so the caller must keep them alive until the coroutine ends; the others answer
 * directly. The environment and path handlers wrap the two plain functions at the end.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::system {

boost::asio::awaitable<nlohmann::ordered_json> check_for_update(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> download_update(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> rollback_update(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> show_system_notification(CommandContext& ctx, const CommandArgs& args);
nlohmann::ordered_json get_env_var(CommandContext& ctx, const CommandArgs& args);
nlohmann::ordered_json get_env_vars(CommandContext& ctx, const CommandArgs& args);
nlohmann::ordered_json check_path_exists(CommandContext& ctx, const CommandArgs& args);
nlohmann::ordered_json get_api_port(CommandContext& ctx, const CommandArgs& args);

}  // namespace quorvane::system

namespace quorvane::system {
// Bodies of the inline queries, usable without a call.
std::optional<std::string> read_env_var(const std::string& name);
// Also false for an empty path or one holding a NUL byte.
bool path_exists(const std::string& path);
}  // namespace quorvane::system
