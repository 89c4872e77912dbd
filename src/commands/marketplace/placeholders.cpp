// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/marketplace/marketplace_commands.h"

#include "lib/command_error.h"

namespace quorvane::marketplace {

boost::asio::awaitable<nlohmann::ordered_json> allegro_post(CommandContext&, const CommandArgs&) {
  throw CommandError("allegro_post is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> ebay_post(CommandContext&, const CommandArgs&) {
  throw CommandError("ebay_post is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> etsy_post(CommandContext&, const CommandArgs&) {
  throw CommandError("etsy_post is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> marketplace_request(CommandContext&, const CommandArgs&) {
  throw CommandError("marketplace_request is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> sync_marketplace(CommandContext&, const CommandArgs&) {
  throw CommandError("sync_marketplace is not available in this build");
  co_return nullptr;
}

}  // namespace quorvane::marketplace
