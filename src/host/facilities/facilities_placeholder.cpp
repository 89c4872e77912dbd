// Until the facilities land, none is registered.
#include "host/facilities/facilities.h"

namespace quorvane::host {

void register_facilities(FacilityRegistry&, const HostEnv&) {}

}  // namespace quorvane::host
