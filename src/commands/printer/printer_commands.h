/*
 * Declares the coroutines behind the printer commands, all with one signature: context and
 * arguments in, an ordered JSON value out. Both parameters are references and the bodies run only
 * when awaited, so the caller must keep the context and the arguments alive until the awaited
 * command has finished.
 */
#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::printer {

boost::asio::awaitable<nlohmann::ordered_json> scan_lan_printers(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> poll_printer_once(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> start_printer_polling(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> stop_printer_polling(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> stop_all_printer_polling(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> connect_bambu_mqtt(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> disconnect_bambu_mqtt(CommandContext& ctx, const CommandArgs& args);

}  // namespace quorvane::printer
