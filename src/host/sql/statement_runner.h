#pragma once
#include "host/sql/sqlite_connection.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::host::sql {

struct RunResult {
  std::int64_t rows_affected = 0;  // rows the statements changed themselves (not their triggers)
  std::int64_t last_insert_id = 0;
};

// Runs every statement of `sql` in order, one at a time through SQLite's own
// parser (trigger bodies hold ";", so the text is never split by hand). The
// "?" parameters of all statements take `values` in order; a count that does
// not match is refused before the statement runs. Rows of every statement are
// appended to `rows` (objects keyed by column name, in column order) when it
// is given. Throws SqlError with the database's text on the first failure.
RunResult run_statements(Connection& conn, std::string_view sql, const nlohmann::json& values,
                         nlohmann::ordered_json* rows);

// The rows of every statement of `sql`.
inline nlohmann::ordered_json select_rows(Connection& conn, std::string_view sql,
                                          const nlohmann::json& values = nlohmann::json::array()) {
  auto rows = nlohmann::ordered_json::array();
  run_statements(conn, sql, values, &rows);
  return rows;
}

// `name` as one SQL identifier, whatever it holds.
inline std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Runs a text without parameters, discarding rows.
inline void run_script(Connection& conn, std::string_view sql) {
  run_statements(conn, sql, nlohmann::json::array(), nullptr);
}

}  // namespace quorvane::host::sql
