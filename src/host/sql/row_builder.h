#pragma once
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorvane::host::sql {

// Turns the rows of one statement into objects keyed by column name, in
// column order. The names are read once, at the first row (after SQLite has
// prepared the statement again for a changed schema, if it had to); a name
// that appears twice keeps its first place and the last column's value.
class RowBuilder {
 public:
  nlohmann::ordered_json row(sqlite3_stmt* stmt);

 private:
  bool named_ = false;
  bool distinct_ = true;
  std::vector<std::string> names_;
};

}  // namespace quorvane::host::sql
