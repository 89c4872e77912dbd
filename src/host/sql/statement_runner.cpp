#include "host/sql/statement_runner.h"

#include "host/sql/sql_error.h"
#include "host/sql/sql_json.h"

#include <memory>
#include <string>

namespace quorvane::host::sql {

namespace {

struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// True when only blanks, comments and semicolons are left.
bool only_blank(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
      ++i;
    } else if (c == '-' && i + 1 < rest.size() && rest[i + 1] == '-') {
      while (i < rest.size() && rest[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < rest.size() && rest[i + 1] == '*') {
      size_t end = rest.find("*/", i + 2);
      if (end == std::string_view::npos) return false;  // let SQLite report it
      i = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

std::string count_text(size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

}  // namespace

RunResult run_statements(Connection& conn, std::string_view sql, const nlohmann::json& values,
                         nlohmann::ordered_json* rows) {
  sqlite3* db = conn.get();
  if (!values.is_array()) throw SqlError("the statement values must be a list");
  RunResult result;
  size_t used = 0;
  const char* tail = sql.data();
  const char* const end = sql.data() + sql.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    conn.clear_refusal();
    int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &raw, &next);
    Statement stmt(raw);
    if (rc != SQLITE_OK) throw SqlError(conn.error_text(rc));
    tail = next;
    if (!stmt) continue;  // a comment or blank stretch

    const size_t wanted = static_cast<size_t>(sqlite3_bind_parameter_count(stmt.get()));
    const bool last = only_blank(std::string_view(tail, end - tail));
    if (used + wanted > values.size() || (last && used + wanted != values.size()))
      throw SqlError("the statements take " + count_text(used + wanted) + " but " + count_text(values.size()) +
                     (values.size() == 1 ? " was" : " were") + " given");
    for (size_t i = 0; i < wanted; ++i) {
      rc = bind_json(stmt.get(), static_cast<int>(i + 1), values[used + i]);
      if (rc != SQLITE_OK) throw SqlError(conn.error_text(rc));
    }
    used += wanted;

    const auto changes_before = sqlite3_total_changes64(db);
    const int columns = sqlite3_column_count(stmt.get());
    while ((rc = conn.step(stmt.get())) == SQLITE_ROW) {
      if (!rows) continue;
      nlohmann::ordered_json row = nlohmann::ordered_json::object();
      for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt.get(), c);
        row[valid_utf8(name ? name : "")] = column_json(stmt.get(), c);
      }
      rows->push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw SqlError(conn.error_text(rc));
    // sqlite3_changes keeps the count of the last data change, so a schema
    // statement would repeat it: count only statements that changed rows.
    if (sqlite3_total_changes64(db) != changes_before) result.rows_affected += sqlite3_changes64(db);
  }
  if (used != values.size())
    throw SqlError("the statements take " + count_text(used) + " but " + count_text(values.size()) +
                   (values.size() == 1 ? " was" : " were") + " given");
  result.last_insert_id = sqlite3_last_insert_rowid(db);
  return result;
}

}  // namespace quorvane::host::sql
