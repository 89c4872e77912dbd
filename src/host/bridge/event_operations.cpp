/*
 * Connects the event operations a page can call to the page table's listener registry. Each
 * handler validates its arguments first and throws on bad ones; Bridge::handle_operation turns the
 * exception into an error reply.
 */
#include "host/bridge/bridge.h"

#include <stdexcept>

namespace quorvane::host {
namespace {

using nlohmann::json;

std::string event_name(const json& args) {
  if (!args.is_object()) throw std::invalid_argument("event arguments must be an object");
  auto it = args.find("event");
  if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    throw std::invalid_argument("event name must be a non-empty string");
  }
  return it->get<std::string>();
}

// Reverses the std::to_string that the bridge applied to the page id.
PageId page_of(const FacilityCall& call) { return std::stoull(call.page); }

}  // namespace

void register_event_operations(FacilityRegistry& registry, PageTable& pages) {
  registry.add("event|listen", [&pages](FacilityCall call, FacilityDone done) {
    auto event = event_name(call.args);
    done(Reply::success(pages.listen(page_of(call), event)));
  });
  registry.add("event|unlisten", [&pages](FacilityCall call, FacilityDone done) {
    auto event = event_name(call.args);
    auto id = call.args.find("id");
    // The JSON parser stores whole numbers without a minus sign as unsigned, so 7 passes while -1
    // and 1.5 are refused.
    if (id == call.args.end() || !id->is_number_unsigned()) {
      throw std::invalid_argument("listener id must be a non-negative integer");
    }
    // The result is ignored: removing a listener that is already gone still succeeds.
    pages.unlisten(page_of(call), event, id->get<std::uint64_t>());
    done(Reply::success(nullptr));
  });
  // A page's own event reaches every page that listens, the sender included.
  auto emit = [&pages](FacilityCall call, FacilityDone done) {
    // Has to run before value() below, which throws its own error when the arguments are not an
    // object. A missing payload reaches the listeners as null.
    auto event = event_name(call.args);
    pages.emit(event, call.args.value("payload", json(nullptr)));
    done(Reply::success(nullptr));
  };
  registry.add("event|emit", emit);
  registry.add("event|emit_to", emit);  // one window: every target is this window
}

}  // namespace quorvane::host
