// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/shipping/shipping_commands.h"

#include "lib/command_error.h"

namespace quorvane::shipping {

boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label(CommandContext&, const CommandArgs&) {
  throw CommandError("generate_shipping_label is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label_real(CommandContext&, const CommandArgs&) {
  throw CommandError("generate_shipping_label_real is not available in this build");
  co_return nullptr;
}


}  // namespace quorvane::shipping
