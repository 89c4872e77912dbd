// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/system/system_commands.h"

#include "lib/command_error.h"

namespace quorvane::system {

boost::asio::awaitable<nlohmann::ordered_json> check_for_update(CommandContext&, const CommandArgs&) {
  throw CommandError("check_for_update is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> download_update(CommandContext&, const CommandArgs&) {
  throw CommandError("download_update is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> rollback_update(CommandContext&, const CommandArgs&) {
  throw CommandError("rollback_update is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> show_system_notification(CommandContext&, const CommandArgs&) {
  throw CommandError("show_system_notification is not available in this build");
  co_return nullptr;
}

}  // namespace quorvane::system
