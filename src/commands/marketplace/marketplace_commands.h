/*
 * Declares the marketplace commands as coroutines with one common signature, answering ordered
 * JSON. Context and arguments are taken by reference and must outlive the awaited call.
 * sync_marketplace sends nothing and returns zero counts.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::marketplace {

boost::asio::awaitable<nlohmann::ordered_json> allegro_post(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> ebay_post(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> etsy_post(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> marketplace_request(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> sync_marketplace(CommandContext& ctx, const CommandArgs& args);

}  // namespace quorvane::marketplace
