// The application's identity, from the embedded configuration.
#include "host/acl/grant.h"
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {

void register_app_facility(FacilityRegistry& registry, const HostEnv&) {
  const auto& app = builtin_application();
  auto answer = [&](const char* op, nlohmann::ordered_json value) {
    registry.add(std::string("app|") + op, inline_handler([value](const FacilityCall&) { return value; }));
  };
  answer("name", app.at("productName"));
  answer("version", app.at("version"));
  answer("identifier", app.at("identifier"));
  answer("bundle_type", app.at("bundleType"));
  answer("supports_multiple_windows", false);
  // The host layer is built with the application, so its version is the application's.
  answer("host_version", app.at("version"));
}

}  // namespace quorvane::host
