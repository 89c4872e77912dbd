/*
 * Declares the portal's command coroutines, which share one signature and yield JSON, and the
 * check that the branding argument passes before it is read.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::portal {

boost::asio::awaitable<nlohmann::ordered_json> start_customer_portal(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> stop_customer_portal(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> register_portal_session(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> revoke_portal_session(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> set_portal_branding(CommandContext& ctx, const CommandArgs& args);
// Returns nullopt when the value is acceptable, otherwise the error text. read_portal_branding
// relies on this: it takes the company name as a string without testing it.
std::optional<std::string> check_portal_branding(const nlohmann::json& value);

}  // namespace quorvane::portal
