#pragma once
#include "lib/command_args.h"
#include "lib/command_context.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <span>
#include <string_view>

namespace quorvane {

// A command body run on the main thread, inside the dispatch.
using InlineBody = nlohmann::ordered_json (*)(CommandContext&, const CommandArgs&);
// A command body run as one task of the async runtime.
using TaskBody = boost::asio::awaitable<nlohmann::ordered_json> (*)(CommandContext&, const CommandArgs&);

enum class RunsOn { Inline, Task };

struct CommandEntry {
  std::string_view name;
  RunsOn runs;
  std::span<const ArgSpec> args;  // in parameter order
  InlineBody inline_body = nullptr;
  TaskBody task_body = nullptr;
};

}  // namespace quorvane
