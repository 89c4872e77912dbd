/*
 * Declares one registration function per facility, each adding its handlers to the shared
 * registry.
 */
#pragma once
// The registration of each facility; register_facilities calls them in order.
#include "host/acl/scopes.h"
#include "host/facility_registry.h"
#include "host/host_env.h"

#include <memory>

namespace quorvane::host {

using ScopesPtr = std::shared_ptr<Scopes>;

// The functions that take scopes receive the same Scopes object from register_facilities. That
// sharing is what lets a path picked in a dialog be admitted for the file facility, so a separate
// Scopes for one of them would break the link. The pointer is passed by value so that handlers can
// hold it after registration ends.
void register_opener_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes);
void register_fs_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes);
void register_path_facility(FacilityRegistry& registry, const HostEnv& env);
void register_dialog_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes);
void register_http_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes);
void register_shell_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes);
void register_process_facility(FacilityRegistry& registry, const HostEnv& env);
void register_notification_facility(FacilityRegistry& registry, const HostEnv& env);
void register_secret_facility(FacilityRegistry& registry, const HostEnv& env);
void register_app_facility(FacilityRegistry& registry, const HostEnv& env);
void register_window_facility(FacilityRegistry& registry, const HostEnv& env);

}  // namespace quorvane::host
