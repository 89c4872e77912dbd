/*
 * Declares the coroutine commands that test invoicing credentials and export an invoice; both take
 * context and arguments by reference, so these must outlive the awaited call.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::accounting {

boost::asio::awaitable<nlohmann::ordered_json> validate_accounting_connection(CommandContext& ctx,
                                                                              const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> export_invoice_to_platform(CommandContext& ctx, const CommandArgs& args);

}  // namespace quorvane::accounting
