#include "commands/printer/printer_polling.h"

#include "commands/printer/printer_commands.h"
#include "commands/printer/status_poll.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <algorithm>

namespace quorvane::printer {

std::chrono::seconds polling_interval(std::optional<std::uint64_t> interval_secs) {
  if (!interval_secs) return std::chrono::seconds(30);
  return std::chrono::seconds(std::clamp<std::uint64_t>(*interval_secs, 2, 600));
}

namespace {
// Polled at least this often, a printer keeps its connection between polls;
// slower tasks let it go rather than hold an idle descriptor on both sides.
constexpr auto kKeepConnectionUpTo = std::chrono::seconds(60);
}  // namespace

boost::asio::awaitable<void> printer_polling_loop(PollingTask task) {
  std::optional<std::string> last_status;
  HttpConnection connection;  // this printer's own: its time-outs and failures touch no other
  const std::string status_event = "printer://status/" + task.printer_id;
  const std::string changed_event = "printer://status-changed/" + task.printer_id;
  // Named, exactly typed arguments: no temporaries in the co_await below.
  const std::optional<std::string> protocol = task.protocol, base_url = task.base_url;
  while (!task.token.is_cancelled()) {
    nlohmann::json record = co_await poll_printer_status(connection, task.printer_id, protocol, base_url, task.api_key);
    if (task.interval > kKeepConnectionUpTo) connection.release();
    const auto& s = record["status"];
    std::string status = s.is_string() ? s.get<std::string>() : "unknown";
    (void)task.app->emit(status_event, record);
    if (!last_status || *last_status != status) {
      (void)task.app->emit(changed_event, record);
      last_status = std::move(status);
    }
    if (!co_await task.token.sleep_for(task.interval)) break;
  }
}

boost::asio::awaitable<nlohmann::ordered_json> start_printer_polling(CommandContext& ctx, const CommandArgs& args) {
  PollingTask task;
  task.app = &ctx.app;
  task.printer_id = args.text("printerId");
  task.protocol = args.text("protocol");
  task.base_url = args.text("baseUrl");
  task.api_key = args.opt_text("apiKey");
  task.interval = polling_interval(args.opt_u64("intervalSecs"));
  {
    auto polling = co_await ctx.state.printer_polling->lock();
    if (auto it = polling->find(task.printer_id); it != polling->end()) {
      it->second.cancel();  // the old task ends at its next check; not waited for
      polling->erase(it);
    }
    polling->emplace(task.printer_id, task.token);
  }
  // On the runtime's periodic thread: a poll's timer and socket events are
  // served there directly instead of each waking an idle worker.
  boost::asio::co_spawn(ctx.runtime.periodic_executor(), printer_polling_loop(std::move(task)), boost::asio::detached);
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_printer_polling(CommandContext& ctx, const CommandArgs& args) {
  const std::string id = args.text("printerId");
  auto polling = co_await ctx.state.printer_polling->lock();
  if (auto it = polling->find(id); it != polling->end()) {
    it->second.cancel();
    polling->erase(it);
  }
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_all_printer_polling(CommandContext& ctx, const CommandArgs&) {
  auto polling = co_await ctx.state.printer_polling->lock();
  for (auto& [id, token] : *polling) token.cancel();
  polling->clear();
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> poll_printer_once(CommandContext&, const CommandArgs& args) {
  const std::string id = args.text("printerId");
  const auto protocol = args.opt_text("protocol"), base_url = args.opt_text("baseUrl"), key = args.opt_text("apiKey");
  auto polling = poll_printer_status(id, protocol, base_url, key);
  co_return co_await std::move(polling);
}

}  // namespace quorvane::printer
