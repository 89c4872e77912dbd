#pragma once
// Whether a database file may become the live database: it is undamaged, it
// is this application's at some version, it holds exactly the schema objects
// that this application makes for that version, and it has an account.
#include "host/sql/reference_database.h"
#include "host/sql/sql_facility.h"
#include "host/sql/sqlite_connection.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::host::sql {

// Checks the database open on `conn` (a copy, never the live file, its
// statistics tables already dropped). Throws SqlError naming the first thing
// that is not as this application makes it. `runtime_objects` are statements
// the interface runs itself (tables made on first use): their objects may be
// absent, and must match when present. Answers the database the copy was
// compared with.
std::unique_ptr<ReferenceDatabase> check_restorable(Connection& conn, const std::vector<Migration>& migrations,
                                                    const std::vector<std::string>& runtime_objects);

}  // namespace quorvane::host::sql
