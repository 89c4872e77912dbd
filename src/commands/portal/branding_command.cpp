#include "commands/portal/branding.h"
#include "commands/portal/portal_commands.h"

namespace quorvane::portal {

boost::asio::awaitable<nlohmann::ordered_json> set_portal_branding(CommandContext& ctx, const CommandArgs& args) {
  // The dispatcher has checked the shape; reading cannot fail from here on.
  PortalBrandingData next = read_portal_branding(args.value("branding"));
  {
    auto current = co_await ctx.state.portal_branding->lock();
    *current = std::move(next);
  }
  co_return nullptr;
}

}  // namespace quorvane::portal
