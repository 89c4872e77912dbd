#pragma once
// The database this application's migrations make, built empty in memory: a
// copy being restored is compared with it, and its full-text indexes are made
// again from it.
#include "host/sql/sql_facility.h"
#include "host/sql/sqlite_connection.h"

#include <map>
#include <string>
#include <vector>

namespace quorvane::host::sql {

class ReferenceDatabase {
 public:
  // After the first `count` of `ordered` (in version order), with the
  // bookkeeping table.
  ReferenceDatabase(const std::vector<Migration>& ordered, size_t count);

  Connection& connection() { return conn_; }

  // The statements of the migrations that wrote into `table` themselves
  // (not through a trigger) since it was last created, in the order they ran.
  std::vector<std::string> writes_into(const std::string& table) const;

 private:
  Connection conn_{":memory:"};
  std::map<std::string, std::vector<std::string>> writes_;
};

}  // namespace quorvane::host::sql
