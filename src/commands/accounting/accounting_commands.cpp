/*
 * Connects the two accounting commands to the invoicing calls: arguments are read by name, the
 * request goes out through the runtime's blocking pool, and the plain JSON result is converted to
 * ordered JSON. Both commands share one constant set of service addresses.
 */
#include "commands/accounting/accounting_commands.h"

#include "commands/accounting/invoicing_services.h"

namespace quorvane::accounting {
namespace {
const ServiceHosts kServiceHosts;
}  // namespace

// Arguments go into named locals first: GCC 12 destroys temporaries of a
// co_await expression twice.
boost::asio::awaitable<nlohmann::ordered_json> validate_accounting_connection(CommandContext& ctx,
                                                                              const CommandArgs& args) {
  const std::string platform = args.text("platform");
  const std::string credentials = args.text("credentials");
  // The plain json object holds its keys sorted, and the conversion on return keeps that order:
  // "error" or "message" comes before "valid".
  nlohmann::json out = co_await validate_connection(platform, credentials, ctx.runtime.blocking_pool(), kServiceHosts);
  co_return out;
}

boost::asio::awaitable<nlohmann::ordered_json> export_invoice_to_platform(CommandContext& ctx,
                                                                          const CommandArgs& args) {
  const std::string platform = args.text("platform");
  const std::string credentials = args.text("credentials");
  // Decides between the two kinds of export: empty creates a new invoice, a value updates that
  // one.
  const std::optional<std::string> external_id = args.opt_text("externalId");
  nlohmann::json out = co_await export_invoice(platform, credentials, args.value("invoice"), external_id,
                                               ctx.runtime.blocking_pool(), kServiceHosts);
  co_return out;
}

}  // namespace quorvane::accounting
