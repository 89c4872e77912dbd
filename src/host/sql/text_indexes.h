#pragma once
// The full-text indexes of a copy being restored, made again from its rows.
// SQLite's integrity check does not look inside an index's own tables, and
// what an index holds cannot be checked against rows it does not store: so
// the file's index storage (of another format version, damaged, or crafted)
// is replaced by that of a fresh index, which the migrations' own statements
// then fill from the tables.
#include "host/sql/reference_database.h"
#include "host/sql/sqlite_connection.h"

namespace quorvane::host::sql {

// Rebuilds every virtual table with storage of its own in the checked copy
// open on `copy`, whose schema is that of `reference`. Throws SqlError.
void rebuild_text_indexes(Connection& copy, ReferenceDatabase& reference);

}  // namespace quorvane::host::sql
