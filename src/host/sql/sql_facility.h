#pragma once
#include "host/facility_registry.h"
#include "host/host_env.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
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

// What the builtin migrations make on an empty file, written out when the
// application is built (host/sql/schema_baseline.h): a new database is made
// from it in one go.
std::string_view builtin_schema_baseline();

// The statements of the tables the interface makes itself on first use
// (migrations/runtime/), compiled into the executable.
std::vector<std::string> builtin_runtime_objects();

// Admits a path for a file operation ("fs|read_file"): the resolved path, or
// the refusal text. Without one every path is admitted.
using PathCheck =
    std::function<std::variant<std::filesystem::path, std::string>(std::string_view op, std::string_view path)>;

// The event every page hears after a restore replaced the database.
inline constexpr const char* kDatabaseRestoredEvent = "database://restored";

// Registers "sql|load", "sql|select", "sql|execute", "sql|close", "sql|backup"
// and "sql|restore" for the database address `address` ("sqlite:quorvane.db")
// with its migrations. Backup targets and restore sources pass `check_path`
// as the file facility's writes and reads would. A new file is made from
// `baseline` where it stands for the first migrations; its text must outlive
// the facility.
void register_sql_facility(FacilityRegistry& registry, const HostEnv& env, std::string address,
                           std::vector<Migration> migrations, PathCheck check_path = {},
                           std::string_view baseline = {});

}  // namespace quorvane::host
