/*
 * Takes one message from a page, parses it and routes it by name: names with a "|" go through the
 * grant check to a registered facility handler, the others through the argument scopes to the
 * core's command handler. Both routes answer through one shared reply function, which sends to the
 * page table at most once. A message that cannot be parsed is answered at once and goes no
 * further.
 */
#include "host/bridge/bridge.h"

#include "host/acl/command_scopes.h"
#include "host/acl/grant.h"
#include "host/acl/scopes.h"
#include "host/bridge/message.h"
#include "lib/dispatch/dispatcher.h"

#include <atomic>
#include <memory>

namespace quorvane::host {

Bridge::Bridge(const FacilityRegistry& registry, PageTable& pages, CommandContext ctx, CommandHandler commands)
    : registry_(registry), pages_(pages), ctx_(ctx), commands_(commands) {}

void Bridge::handle(PageId page, std::string_view message) {
  auto parsed = parse_call(message);
  if (auto* refusal = std::get_if<BridgeRefusal>(&parsed)) {
    pages_.deliver(page, reply_text(refusal->id, Reply::failure(refusal->error)));
    return;
  }
  auto& call = std::get<BridgeCall>(parsed);
  // Copied because call.cmd may be moved away below, while the observer at the end still needs the
  // name.
  const std::string cmd = call.cmd;

  // Exactly one reply reaches the page, whatever a handler does.
  auto replied = std::make_shared<std::atomic<bool>>(false);
  // The reply captures the table and not the bridge, so the table must outlive each pending reply.
  PageTable* pages = &pages_;
  auto reply = [pages, page, id = std::move(call.id), replied](Reply r) {
    // exchange() returns the earlier value, so only the first caller sees false and sends, even
    // when two threads reply together.
    if (replied->exchange(true)) return;
    pages->deliver(page, reply_text(id, r));
  };

  if (call.cmd.find('|') != std::string::npos) {
    nlohmann::json args;
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.payload)) {
      args = nlohmann::json::binary(std::move(*bytes));
    } else {
      args = std::move(std::get<nlohmann::json>(call.payload));
    }
    handle_operation(page, std::move(call.cmd), std::move(args), std::move(reply));
  } else {
    // Commands that start a program, reach a host or move a file the page
    // names answer to the same scopes as the facilities.
    if (auto* json_args = std::get_if<nlohmann::json>(&call.payload)) {
      if (auto scopes = active_scopes()) {
        if (auto refusal = check_command_args(*scopes, call.cmd, *json_args)) {
          reply(Reply::failure(*refusal));
          return;
        }
      }
    }
    // The spawn scope admits the slicers the page was shown as detected.
    std::function<void(Reply)> answer = reply;
    if (cmd == "find_slicer_installations") {
      answer = [reply](Reply r) {
        // Admitted before the reply goes out, so a page that acts on the answer at once finds its
        // slicers already in scope.
        if (r.ok) admit_detected_slicers(r.value);
        reply(std::move(r));
      };
    }
    Invocation inv{call.cmd, std::move(call.payload), std::move(answer)};
    if (!commands_(inv, ctx_)) reply(Reply::failure(command_not_found_text(call.cmd)));
  }
  if (observer_) observer_(cmd, message);
}

void Bridge::handle_operation(PageId page, std::string op, nlohmann::json args, std::function<void(Reply)> reply) {
  // The grant comes before the lookup, so an operation that is not granted gets the refusal
  // whether or not it is registered.
  if (auto refusal = check_operation_granted(op)) {
    reply(Reply::failure(*refusal));
    return;
  }
  const FacilityHandler* handler = registry_.find(op);
  if (handler == nullptr) {
    reply(Reply::failure(command_not_found_text(op)));
    return;
  }
  // The handler gets a copy of reply, which leaves this one usable in the catch. If the handler
  // had already answered before it threw, the second reply is dropped.
  try {
    (*handler)(FacilityCall{std::move(op), std::move(args), &ctx_.app, std::to_string(page)}, reply);
  } catch (const std::exception& e) { reply(Reply::failure(e.what())); }
}

}  // namespace quorvane::host
