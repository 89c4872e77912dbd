#pragma once
// SQLite's statistics tables (made by ANALYZE) in a copy being restored.
// SQLite reads them each time it opens a file, before any check could run, so
// they are dealt with first: as SQLite makes them they are dropped (the
// application plans its statements without statistics), in any other form
// the file is refused. Every later opening of the copy then reads none.
#include <filesystem>

namespace quorvane::host::sql {

// Drops the statistics tables of the copy `file`. Throws SqlError naming an
// object under a statistics table's name that is not such a table as SQLite
// makes it.
void drop_statistics_tables(const std::filesystem::path& file);

}  // namespace quorvane::host::sql
