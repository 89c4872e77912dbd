/*
 * Two thin app commands over the shared portal session store: one answers a new token for an
 * e-mail, the other revokes a token.
 */
#include "commands/portal/portal_commands.h"
#include "commands/portal/portal_sessions.h"

namespace quorvane::portal {

boost::asio::awaitable<nlohmann::ordered_json> register_portal_session(CommandContext& ctx, const CommandArgs& args) {
  std::string email = args.text("customerEmail");
  const PortalClock clock = system_portal_clock();
  co_return co_await register_session(*ctx.state.portal_sessions, std::move(email), clock);
}

boost::asio::awaitable<nlohmann::ordered_json> revoke_portal_session(CommandContext& ctx, const CommandArgs& args) {
  // An unknown token is no error: nothing is erased and the answer is still null.
  co_await revoke_session(*ctx.state.portal_sessions, args.text("token"));
  co_return nullptr;
}

}  // namespace quorvane::portal
