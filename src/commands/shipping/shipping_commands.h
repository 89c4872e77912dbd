/*
 * Declares the two label commands as coroutines; both take the context and arguments by reference,
 * so these must outlive the awaited call, whose answer is ordered JSON.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::shipping {

boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label_real(CommandContext& ctx,
                                                                            const CommandArgs& args);

}  // namespace quorvane::shipping
