/*
 * Runs the blocking SSDP scan on the blocking pool and turns its result into a JSON array with one
 * object per printer. An exception from the pool and an error text from the scan both end as
 * CommandError, while a scan without answers gives an empty array.
 */
#include "lib/runtime.h"
#include "commands/printer/printer_commands.h"
#include "commands/printer/ssdp_discovery.h"

#include "lib/command_error.h"

#include <exception>

namespace quorvane::printer {

boost::asio::awaitable<nlohmann::ordered_json> scan_lan_printers(CommandContext& ctx, const CommandArgs&) {
  std::variant<std::vector<DiscoveredPrinter>, std::string> outcome;
  try {
    // The scan blocks for at least 5 s: keep it off the runtime's workers.
    auto scan = [] { return discover_ssdp_printers(); };
    outcome = co_await run_blocking(ctx.runtime.blocking_pool(), scan);
  } catch (const std::exception& e) { throw CommandError(std::string("Task join error: ") + e.what()); }
  if (auto* error = std::get_if<std::string>(&outcome)) throw CommandError(*error);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& p : std::get<0>(outcome)) list.push_back(to_json(p));
  co_return list;
}

}  // namespace quorvane::printer
