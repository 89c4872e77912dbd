#pragma once
#include "host/facility_registry.h"
#include "host/host_env.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::host {

// One migration as registered: applied in ascending version order.
struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;
};

// The migration list compiled into the executable, in version order.
std::vector<Migration> builtin_migrations();

// Registers "sql|load", "sql|select", "sql|execute" and "sql|close" for the
// database address `address` ("sqlite:quorvane.db") with its migrations.
void register_sql_facility(FacilityRegistry& registry, const HostEnv& env, std::string address,
                           std::vector<Migration> migrations);

}  // namespace quorvane::host
