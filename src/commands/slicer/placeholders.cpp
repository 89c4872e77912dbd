// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/slicer/slicer_commands.h"

#include "lib/command_error.h"

namespace quorvane::slicer {

nlohmann::ordered_json find_slicer_installations(CommandContext&, const CommandArgs&) {
  throw CommandError("find_slicer_installations is not available in this build");
}

boost::asio::awaitable<nlohmann::ordered_json> scan_slicer_printers(CommandContext&, const CommandArgs&) {
  throw CommandError("scan_slicer_printers is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> launch_slicer(CommandContext&, const CommandArgs&) {
  throw CommandError("launch_slicer is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> get_slicer_version(CommandContext&, const CommandArgs&) {
  throw CommandError("get_slicer_version is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> slice_model(CommandContext&, const CommandArgs&) {
  throw CommandError("slice_model is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> watch_gcode_directory(CommandContext&, const CommandArgs&) {
  throw CommandError("watch_gcode_directory is not available in this build");
  co_return nullptr;
}

}  // namespace quorvane::slicer
