// Until the SQL facility lands: no migrations and no operations.
#include "host/sql/sql_facility.h"

namespace quorvane::host {

std::vector<Migration> builtin_migrations() { return {}; }

void register_sql_facility(FacilityRegistry&, const HostEnv&, std::string, std::vector<Migration>) {}

}  // namespace quorvane::host
