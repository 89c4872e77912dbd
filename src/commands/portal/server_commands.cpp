#include "commands/portal/portal_commands.h"
#include "commands/portal/portal_server.h"

namespace quorvane::portal {

boost::asio::awaitable<nlohmann::ordered_json> start_customer_portal(CommandContext& ctx, const CommandArgs& args) {
  PortalServices services{ctx.state.portal_sessions, ctx.state.portal_branding};
  // A named value, not a temporary: GCC 12 destroys a temporary passed to a
  // by-value coroutine parameter twice.
  PortalServerOptions options;
  co_await start_portal_server(*ctx.state.customer_portal, ctx.runtime.executor(), std::move(services),
                               args.u16("port"), std::move(options));
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_customer_portal(CommandContext& ctx, const CommandArgs&) {
  co_await stop_portal_server(*ctx.state.customer_portal);
  co_return nullptr;
}

}  // namespace quorvane::portal
