#include "commands/printer/bambu_link.h"
#include "commands/printer/printer_commands.h"

#include "lib/command_error.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::printer {

namespace asio = boost::asio;

asio::awaitable<nlohmann::ordered_json> connect_bambu_mqtt(CommandContext& ctx, const CommandArgs& args) {
  LinkParams p;
  p.app = &ctx.app;
  p.printer_id = args.text("printerId");
  p.host = args.text("host");
  p.serial = args.text("serial");
  p.access_code = args.text("accessCode");
  {
    auto links = co_await ctx.state.mqtt_connections->lock();
    if (auto it = links->find(p.printer_id); it != links->end()) {
      it->second.cancel();
      links->erase(it);
      // Give the old link a moment to close before the new one logs in with
      // the same client id; the lock keeps other calls for this map waiting.
      const auto ex = co_await asio::this_coro::executor;
      asio::steady_timer pause(ex, std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::use_awaitable);
    }
    links->emplace(p.printer_id, p.token);
  }
  p.client_id = bambu_client_id(p.serial);
  p.topic = bambu_report_topic(p.serial);
  // The link's client is not thread-safe: its task and its connection share one strand.
  asio::co_spawn(asio::make_strand(ctx.runtime.io()), bambu_mqtt_task(std::move(p), current_link_env()),
                 asio::detached);
  co_return nullptr;
}

asio::awaitable<nlohmann::ordered_json> disconnect_bambu_mqtt(CommandContext& ctx, const CommandArgs& args) {
  const std::string id = args.text("printerId");
  auto links = co_await ctx.state.mqtt_connections->lock();
  auto it = links->find(id);
  if (it == links->end()) throw CommandError("No active MQTT connection for printer_id: " + id);
  it->second.cancel();
  links->erase(it);
  co_return nullptr;
}

}  // namespace quorvane::printer
