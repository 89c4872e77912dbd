#pragma once
#include "host/sql/sql_facility.h"
#include "host/sql/sqlite_connection.h"

#include <array>
#include <string_view>
#include <vector>

namespace quorvane::host::sql {

using Checksum = std::array<unsigned char, 48>;

// SHA-384 of a migration text, byte for byte.
Checksum migration_checksum(std::string_view sql);

// The statement that creates the bookkeeping table `schema_migrations`.
std::string_view bookkeeping_table_sql();

// Brings the database up to the last registered version: checks the
// bookkeeping table `schema_migrations` against the list, then applies each
// pending version in its own transaction. Throws SqlError with the text the
// page receives; versions applied before a failure stay applied. A new file
// is made from `baseline` (schema_baseline.h) where it stands for the first
// versions; the later ones are applied after it.
void apply_migrations(Connection& conn, std::vector<Migration> migrations, std::string_view baseline = {});

}  // namespace quorvane::host::sql
