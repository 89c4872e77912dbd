#include "host/facilities/facilities.h"

#include "host/acl/grant.h"
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {

void register_facilities(FacilityRegistry& registry, const HostEnv& env) {
  auto scopes = std::make_shared<Scopes>(builtin_grant(), env.folders);
  set_active_scopes(scopes);
  register_opener_facility(registry, env, scopes);
  register_fs_facility(registry, env, scopes);
  register_path_facility(registry, env);
  register_dialog_facility(registry, env, scopes);
  register_http_facility(registry, env, scopes);
  register_shell_facility(registry, env, scopes);
  register_process_facility(registry, env);
  register_notification_facility(registry, env);
  register_secret_facility(registry, env);
  register_app_facility(registry, env);
  register_window_facility(registry, env);
  // Granted operations without a provider here answer with a clear refusal
  // instead of looking unknown. Event and SQL operations belong to the bridge
  // and the SQL facility.
  for (const auto& op : builtin_grant().operations) {
    auto facility = op.substr(0, op.find('|'));
    if (facility == "event" || facility == "sql") continue;
    if (op == "fs|scope-app-index" || op == "fs|scope-app-recursive") continue;  // grant entries, not operations
    if (registry.find(op) == nullptr) registry.add(op, not_supported_handler(op));
  }
}

}  // namespace quorvane::host
