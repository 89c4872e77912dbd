// Read-only window and web-view queries (plus the title bar's maximise toggle
// and the developer-tools toggle); the page cannot move, resize or close.
#include "host/acl/grant.h"
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"
#include "host/facilities/window/window_answers.h"

namespace quorvane::host {

void register_window_facility(FacilityRegistry& registry, const HostEnv& env) {
  for (const auto& op : builtin_grant().operations) {
    if (op.rfind("window|", 0) != 0 && op.rfind("webview|", 0) != 0) continue;
    if (env.mode == HostMode::Window) {
      registry.add(op, [op](FacilityCall, FacilityDone done) {
        gtk_window_answer(op, [done](bool ok, nlohmann::ordered_json v, std::string error) {
          done(ok ? Reply::success(std::move(v)) : Reply::failure(std::move(error)));
        });
      });
    } else if (auto value = headless_window_answer(op)) {
      registry.add(op, inline_handler([v = *value](const FacilityCall&) { return v; }));
    } else {
      // Toggles and mobile-only queries have nothing to act on without a window.
      registry.add(op, not_supported_handler(op));
    }
  }
}

}  // namespace quorvane::host
