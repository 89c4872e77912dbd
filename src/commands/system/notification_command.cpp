// show_system_notification: hands a desktop notification to the background
// and answers at once; whether it is seen is not reported.
#include "commands/system/desktop_notification.h"
#include "commands/system/system_commands.h"

#include "lib/command_error.h"

#include <boost/asio/post.hpp>

#include <filesystem>

namespace quorvane::system {

boost::asio::awaitable<nlohmann::ordered_json> show_system_notification(CommandContext& ctx, const CommandArgs& args) {
  std::string title = args.text("title");
  std::string body = args.text("body");
  // The notification is sent as the running executable; without it there is no sender.
  std::error_code ec;
  (void)std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw CommandError(ec.message());
  boost::asio::post(ctx.runtime.blocking_pool(), [title = std::move(title), body = std::move(body)] {
    (void)send_desktop_notification(title, body);  // a display failure is not reported
  });
  co_return nullptr;
}

}  // namespace quorvane::system
