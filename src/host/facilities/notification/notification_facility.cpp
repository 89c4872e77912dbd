// Desktop notifications. Linux asks no permission to show them, so the
// permission queries answer "granted"; channels, actions and scheduled
// notifications are mobile features and are refused as not supported.
#include "host/facilities/facility_parts.h"
#include "commands/system/desktop_notification.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {
namespace {

void show(const nlohmann::json& n) {
  std::string title = opt_text(n, "title").value_or("");
  if (title.empty()) throw FacilityError("a notification needs a title");
  // The system services' sender: one D-Bus path for the core and the page.
  if (auto err = system::send_desktop_notification(title, opt_text(n, "body").value_or(""))) {
    throw FacilityError(*err);
  }
}

}  // namespace

void register_notification_facility(FacilityRegistry& registry, const HostEnv& env) {
  using nlohmann::ordered_json;
  auto shown = blocking_handler(env.runtime, [](const FacilityCall& c) -> ordered_json {
    // Accept both {title, body} and {options: {title, body}}.
    show(c.args.contains("options") && c.args["options"].is_object() ? c.args["options"] : c.args);
    return nullptr;
  });
  registry.add("notification|notify", shown);
  registry.add("notification|show", shown);
  registry.add("notification|batch", blocking_handler(env.runtime, [](const FacilityCall& c) -> ordered_json {
                 if (!c.args.contains("notifications") || !c.args["notifications"].is_array()) {
                   throw FacilityError("missing argument notifications");
                 }
                 for (const auto& n : c.args["notifications"]) show(n);
                 return nullptr;
               }));
  auto granted = inline_handler([](const FacilityCall&) -> ordered_json { return "granted"; });
  registry.add("notification|permission_state", granted);
  registry.add("notification|request_permission", granted);
  registry.add("notification|check_permissions", granted);
  registry.add("notification|is_permission_granted",
               inline_handler([](const FacilityCall&) -> ordered_json { return true; }));
  auto none = inline_handler([](const FacilityCall&) -> ordered_json { return ordered_json::array(); });
  registry.add("notification|get_pending", none);  // nothing is ever scheduled
  registry.add("notification|list_channels", none);
}

}  // namespace quorvane::host
