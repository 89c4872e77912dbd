#include "host/sql/statement_runner.h"

#include "host/sql/sql_error.h"
#include "host/sql/row_builder.h"
#include "host/sql/sql_json.h"

#include <string>

namespace quorvane::host::sql {

namespace {

// A statement being run: finalized afterwards, or, when the text was this
// one statement alone, handed back to the connection's cache for the next
// call with the same text (whether it succeeded or not).
class Statement {
 public:
  Statement(Connection& conn, sqlite3_stmt* stmt, std::string_view cache_key, bool cacheable)
      : conn_(conn), stmt_(stmt), key_(cache_key), cacheable_(cacheable) {}
  ~Statement() {
    if (!stmt_) return;
    if (cacheable_) {
      conn_.statements().give_back(std::string(key_), stmt_);
    } else {
      sqlite3_finalize(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  Connection& conn_;
  sqlite3_stmt* stmt_;
  std::string_view key_;
  bool cacheable_;
};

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
    conn.clear_refusal();
    const bool whole_text = tail == sql.data();
    sqlite3_stmt* raw = whole_text ? conn.statements().take(sql) : nullptr;
    const char* next = end;
    int rc = SQLITE_OK;
    if (!raw) rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &raw, &next);
    // Kept for reuse only when the text is this one statement alone.
    Statement stmt(conn, raw, sql, whole_text && only_blank(std::string_view(next, end - next)));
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
    RowBuilder builder;
    while ((rc = conn.step(stmt.get())) == SQLITE_ROW) {
      if (rows) rows->push_back(builder.row(stmt.get()));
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
