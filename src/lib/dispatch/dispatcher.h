#pragma once
#include "lib/command_context.h"
#include "lib/reply.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvane {

// One command invocation as the bridge hands it over.
struct Invocation {
  std::string name;
  // The arguments object, or a raw byte payload.
  std::variant<nlohmann::json, std::vector<std::uint8_t>> payload = nlohmann::json::object();
  // Accepts exactly one reply; may be called from any thread.
  std::function<void(Reply)> reply;
};

// Runs an invocation when its name is one of the 35 commands and returns true
// (the reply follows, now or from a task). Returns false, leaving the
// invocation unanswered, for any other name.
bool dispatch_command(Invocation& invocation, CommandContext& ctx);

// The host's rejection text for a name the dispatcher does not handle.
std::string command_not_found_text(const std::string& name);

// Checks `payload` against the specs of `entry`; the argument-error text on failure.
std::optional<std::string> check_arguments(const struct CommandEntry& entry,
                                           const std::variant<nlohmann::json, std::vector<std::uint8_t>>& payload);

}  // namespace quorvane
