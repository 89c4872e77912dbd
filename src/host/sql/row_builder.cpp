/*
 * Builds one JSON object a row from column names read at the first row and kept for the later
 * ones, so a builder serves a single statement.
 */
#include "host/sql/row_builder.h"

#include "host/sql/sql_json.h"

#include <unordered_set>

namespace quorvane::host::sql {

nlohmann::ordered_json RowBuilder::row(sqlite3_stmt* stmt) {
  const int columns = sqlite3_column_count(stmt);
  if (!named_) {
    named_ = true;
    names_.reserve(static_cast<std::size_t>(columns));
    std::unordered_set<std::string> seen;
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(stmt, c);
      names_.push_back(valid_utf8(name ? name : ""));
      // Names are compared as the keys they will be; appending a repeated one would put the same
      // key in the object twice.
      if (!seen.insert(names_.back()).second) distinct_ = false;
    }
  }
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  if (distinct_) {
    // No name repeats: append in place instead of looking each one up.
    auto& fields = row.get_ref<nlohmann::ordered_json::object_t&>();
    fields.reserve(names_.size());
    for (int c = 0; c < columns; ++c) fields.emplace_back(names_[static_cast<std::size_t>(c)], column_json(stmt, c));
  } else {
    // Columns a, b, a holding 1, 2, 3 give {"a":3,"b":2}.
    for (int c = 0; c < columns; ++c) row[names_[static_cast<std::size_t>(c)]] = column_json(stmt, c);
  }
  return row;
}

}  // namespace quorvane::host::sql
