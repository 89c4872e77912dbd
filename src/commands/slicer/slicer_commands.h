#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::slicer {

nlohmann::ordered_json find_slicer_installations(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> scan_slicer_printers(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> launch_slicer(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> get_slicer_version(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> slice_model(CommandContext& ctx, const CommandArgs& args);
boost::asio::awaitable<nlohmann::ordered_json> watch_gcode_directory(CommandContext& ctx, const CommandArgs& args);

}  // namespace quorvane::slicer
