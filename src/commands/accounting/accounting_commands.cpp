#include "commands/accounting/accounting_commands.h"

#include "commands/accounting/invoicing_services.h"

namespace quorvane::accounting {

boost::asio::awaitable<nlohmann::ordered_json> validate_accounting_connection(CommandContext& ctx,
                                                                              const CommandArgs& args) {
  co_return co_await validate_connection(args.text("platform"), args.text("credentials"),
                                         ctx.runtime.blocking_pool());
}

boost::asio::awaitable<nlohmann::ordered_json> export_invoice_to_platform(CommandContext& ctx, const CommandArgs& args) {
  co_return co_await export_invoice(args.text("platform"), args.text("credentials"), args.value("invoice"),
                                    args.opt_text("externalId"), ctx.runtime.blocking_pool());
}

}  // namespace quorvane::accounting
