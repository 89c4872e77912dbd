#pragma once
#include "host/bridge/pages.h"
#include "host/facility_registry.h"
#include "lib/command_context.h"
#include "lib/dispatch/dispatcher.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvane::host {

// The bridge between pages and the host: one message in, one reply out, sent
// to the page through the page table. It knows no transport; the window's
// message handler and the headless WebSocket session are adapters over it.
class Bridge {
 public:
  // The handler of every name without "|": the core's command dispatcher.
  using CommandHandler = bool (*)(Invocation&, CommandContext&);

  Bridge(const FacilityRegistry& registry, PageTable& pages, CommandContext ctx,
         CommandHandler commands = &dispatch_command);

  // Handles one message of `page`: a facility operation ("<facility>|<op>",
  // checked against the grant first) or a core command. Call it from one
  // thread per page (the window's: the GTK main thread), in the order the page
  // sent its messages; the reply may come later,
  // from any thread, and is dropped when the page has closed by then.
  void handle(PageId page, std::string_view message);

  // Called with each command name and its whole message after it was handed on
  // (start-up smoke checks and benchmarks).
  using Observer = std::function<void(const std::string& cmd, std::string_view message)>;
  void set_observer(Observer observer) { observer_ = std::move(observer); }

 private:
  void handle_operation(PageId page, std::string op, nlohmann::json args, std::function<void(Reply)> reply);

  const FacilityRegistry& registry_;
  PageTable& pages_;
  CommandContext ctx_;
  CommandHandler commands_;
  Observer observer_;
};

// Registers "event|listen", "event|unlisten", "event|emit" and "event|emit_to"
// over the page table's listener registry.
void register_event_operations(FacilityRegistry& registry, PageTable& pages);

}  // namespace quorvane::host
