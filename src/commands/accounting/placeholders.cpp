// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/accounting/accounting_commands.h"

#include "lib/command_error.h"

namespace quorvane::accounting {

boost::asio::awaitable<nlohmann::ordered_json> validate_accounting_connection(CommandContext&, const CommandArgs&) {
  throw CommandError("validate_accounting_connection is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> export_invoice_to_platform(CommandContext&, const CommandArgs&) {
  throw CommandError("export_invoice_to_platform is not available in this build");
  co_return nullptr;
}

}  // namespace quorvane::accounting
