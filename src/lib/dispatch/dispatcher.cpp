/*
 * Takes an invocation from its name to its single reply. The command is looked up, its payload
 * checked against the argument specs, and its body run either at once on the calling thread or as
 * a coroutine on the runtime. Failed checks and exceptions from the body end as failure replies,
 * so callers see one form of error whichever way a command runs.
 */
#include "lib/dispatch/dispatcher.h"

#include "lib/command_error.h"
#include "lib/dispatch/command_table.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace quorvane {

using nlohmann::json;

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

// Stops at the first failing spec. Keys in the payload that no spec names are ignored.
std::optional<std::string> check_arguments(const CommandEntry& entry,
                                           const std::variant<json, std::vector<std::uint8_t>>& payload) {
  const std::string command(entry.name);
  if (std::holds_alternative<std::vector<std::uint8_t>>(payload)) {
    if (entry.args.empty()) return std::nullopt;
    return "command " + command + " expected a value for key " + std::string(entry.args.front().key) +
           " but the IPC call used a bytes payload";
  }
  const json& args = std::get<json>(payload);
  for (const ArgSpec& spec : entry.args) {
    const std::string key(spec.key);
    const json* value = nullptr;
    // A payload that is JSON but not an object leaves every value unset, so required keys are
    // reported as missing.
    if (args.is_object()) {
      auto it = args.find(key);
      if (it != args.end()) value = &*it;
    }
    // Null counts as absent for an optional argument only; for a required one it goes on to the
    // kind check.
    if (value == nullptr || (spec.optional && value->is_null())) {
      if (spec.optional) continue;
      return "command " + command + " missing required key " + key;
    }
    auto mismatch = describe_mismatch(*value, spec.kind);
    // Runs only after the kind has matched, so a check function may rely on that.
    if (!mismatch && spec.check != nullptr) mismatch = spec.check(*value);
    if (mismatch) { return "invalid args `" + key + "` for command `" + command + "`: " + *mismatch; }
  }
  return std::nullopt;
}

namespace {

Reply failure_from(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const CommandError& err) { return Reply::failure(err.what()); } catch (const std::exception& err) {
    return Reply::failure(err.what());
  } catch (...) { return Reply::failure("command failed"); }
}

// A bytes payload gets this far only for a command without arguments, hence the empty object.
json args_object(const std::variant<json, std::vector<std::uint8_t>>& payload) {
  if (const json* j = std::get_if<json>(&payload)) return *j;
  return json::object();
}

}  // namespace

// An unknown name returns before anything is moved out, so the caller can still use the
// invocation's reply.
bool dispatch_command(Invocation& inv, CommandContext& ctx) {
  const CommandEntry* entry = find_command(inv.name);
  if (entry == nullptr) return false;

  auto reply = std::move(inv.reply);
  if (entry->runs == RunsOn::Inline) {
    if (auto err = check_arguments(*entry, inv.payload)) {
      reply(Reply::failure(*err));
      return true;
    }
    try {
      CommandArgs args(args_object(inv.payload));
      reply(Reply::success(entry->inline_body(ctx, args)));
    } catch (...) { reply(failure_from(std::current_exception())); }
    return true;
  }

  // The task owns the invocation from here; nobody joins or cancels it.
  auto payload = std::move(inv.payload);
  // The closure owns the payload for as long as the coroutine runs, but holds the context by
  // reference: it must outlive every task.
  boost::asio::co_spawn(
      ctx.runtime.executor(),
      [entry, &ctx, payload = std::move(payload)]() -> boost::asio::awaitable<nlohmann::ordered_json> {
        // Thrown rather than replied, so that the completion handler below stays the one place
        // that answers.
        if (auto err = check_arguments(*entry, payload)) throw CommandError(*err);
        CommandArgs args(args_object(payload));
        co_return co_await entry->task_body(ctx, args);
      },
      [reply = std::move(reply)](std::exception_ptr e, nlohmann::ordered_json value) {
        if (e) {
          reply(failure_from(e));
        } else {
          reply(Reply::success(std::move(value)));
        }
      });
  return true;
}

}  // namespace quorvane
