// Commands of this area that are not built yet: each checks its arguments
// like the real one (the dispatcher does that) and then refuses.
#include "commands/printer/printer_commands.h"

#include "lib/command_error.h"

namespace quorvane::printer {

// The body starts only when the returned awaitable is awaited, so CommandError reaches the
// awaiting caller and not the code that merely creates the awaitable.
boost::asio::awaitable<nlohmann::ordered_json> scan_lan_printers(CommandContext&, const CommandArgs&) {
  throw CommandError("scan_lan_printers is not available in this build");
  // Not reached, but needed: co_return is what makes this function a coroutine. Without it the
  // throw would happen at the call itself.
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> poll_printer_once(CommandContext&, const CommandArgs&) {
  throw CommandError("poll_printer_once is not available in this build");
  co_return nullptr;
}

// printer_polling.cpp defines this same function, as well as the poll-once, stop and stop-all
// commands, so one program can link only one of the two files. The same holds for
// scan_lan_printers and its own file.
boost::asio::awaitable<nlohmann::ordered_json> start_printer_polling(CommandContext&, const CommandArgs&) {
  throw CommandError("start_printer_polling is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_printer_polling(CommandContext&, const CommandArgs&) {
  throw CommandError("stop_printer_polling is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> stop_all_printer_polling(CommandContext&, const CommandArgs&) {
  throw CommandError("stop_all_printer_polling is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> connect_bambu_mqtt(CommandContext&, const CommandArgs&) {
  throw CommandError("connect_bambu_mqtt is not available in this build");
  co_return nullptr;
}

boost::asio::awaitable<nlohmann::ordered_json> disconnect_bambu_mqtt(CommandContext&, const CommandArgs&) {
  throw CommandError("disconnect_bambu_mqtt is not available in this build");
  co_return nullptr;
}

}  // namespace quorvane::printer
