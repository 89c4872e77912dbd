// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/portal/portal_commands.h"

#include "lib/command_error.h"

namespace quorvane::portal {

boost::asio::awaitable<nlohmann::ordered_json> start_customer_portal(CommandContext&, const CommandArgs&) {
  throw CommandError("start_customer_portal is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_customer_portal(CommandContext&, const CommandArgs&) {
  throw CommandError("stop_customer_portal is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> register_portal_session(CommandContext&, const CommandArgs&) {
  throw CommandError("register_portal_session is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> revoke_portal_session(CommandContext&, const CommandArgs&) {
  throw CommandError("revoke_portal_session is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> set_portal_branding(CommandContext&, const CommandArgs&) {
  throw CommandError("set_portal_branding is not available in this build");
  co_return nullptr;
}


}  // namespace quorvane::portal
