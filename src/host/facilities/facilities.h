#pragma once
#include "host/facility_registry.h"
#include "host/host_env.h"

namespace quorvane::host {

// Registers the opener, file system, path, dialog, HTTP, shell, process,
// notification, secret, app, window and web-view facilities, in that order.
void register_facilities(FacilityRegistry& registry, const HostEnv& env);

}  // namespace quorvane::host
