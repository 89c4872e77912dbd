#pragma once
// A new database made in one go. The migration texts, applied one after the
// other, cost a new file half a second: each added column makes SQLite read
// the whole schema again, and even their result, created statement by
// statement, takes a tenth. The baseline is the image of the file they leave
// (objects, texts and rows page for page), written out when the application
// is built, headed by the versions and checksums it stands for and by the
// cells whose default wrote the moment they ran, which a new file takes anew.
#include "host/sql/migrator.h"
#include "host/sql/sql_facility.h"
#include "host/sql/sqlite_connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host::sql {

// The baseline of all of `ordered` (in version order).
std::string write_schema_baseline(const std::vector<Migration>& ordered);

// The versions and checksums a baseline stands for, in its order; empty for a
// text that is not one.
struct BaselineVersion {
  std::int64_t version;
  Checksum checksum;
};
std::vector<BaselineVersion> baseline_versions(std::string_view baseline);

// Makes the schema of a new file (one holding nothing but the bookkeeping
// table) from `baseline`, when the baseline stands for the first migrations of
// `ordered` exactly, and records those versions, in one transaction. Returns
// how many it applied: 0 when it does not apply or fails (it then leaves no
// change behind, and the versions are applied one by one, which reports any
// failure as such).
size_t apply_schema_baseline(Connection& conn, const std::vector<Migration>& ordered, std::string_view baseline);

}  // namespace quorvane::host::sql
