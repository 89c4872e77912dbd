/*
 * Replaces the contents of a copy's index storage tables with the rows of a reference database,
 * then runs the reference's statements for each index on the copy. The reference's own table list
 * decides which tables are touched. Deleting, copying and refilling share one transaction, so an
 * error undoes all of it before it reaches the caller.
 */
#include "host/sql/text_indexes.h"

#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::host::sql {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(Connection& conn, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(conn.get(), sql.c_str(), -1, &raw, nullptr);
  // The owner can be made before the result is checked, since sqlite3_finalize accepts the null
  // that a failed prepare leaves.
  Statement stmt(raw, sqlite3_finalize);
  if (rc != SQLITE_OK) throw SqlError(conn.error_text(rc));
  return stmt;
}

// Copies every row of `table` in `from` into the same table of `to`.
void copy_rows(Connection& from, Connection& to, const std::string& table) {
  auto select = prepared(from, "SELECT * FROM " + quoted_name(table));
  const int columns = sqlite3_column_count(select.get());
  // Three columns give "VALUES (?, ?, ?)". Values go in by position, so both tables need the same
  // columns in the same order.
  std::string insert = "INSERT INTO " + quoted_name(table) + " VALUES (";
  for (int i = 0; i < columns; ++i) insert += i == 0 ? "?" : ", ?";
  auto put = prepared(to, insert + ")");
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(put.get(), i + 1, sqlite3_column_value(select.get(), i));
    if ((rc = sqlite3_step(put.get())) != SQLITE_DONE) throw SqlError(to.error_text(rc));
    // A finished statement is reset before new values can be bound; the next row then overwrites
    // every parameter.
    sqlite3_reset(put.get());
  }
  // The loop ends on anything but a row, and only SQLITE_DONE means the table was read to its end.
  if (rc != SQLITE_DONE) throw SqlError(from.error_text(rc));
}

// SQLite keeps the storage of virtual tables from ordinary statements while
// its defensive mode is on; the copy's is rewritten with it off.
class ShadowTablesWritable {
 public:
  explicit ShadowTablesWritable(Connection& conn) : db_(conn.get()) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  }
  // Turns the mode on whatever it was before, also when an exception leaves the scope.
  ~ShadowTablesWritable() { sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); }
  ShadowTablesWritable(const ShadowTablesWritable&) = delete;
  ShadowTablesWritable& operator=(const ShadowTablesWritable&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

void rebuild_text_indexes(Connection& copy, ReferenceDatabase& reference) {
  std::vector<std::string> indexes, storage;
  auto tables = nlohmann::ordered_json::array();
  run_statements(reference.connection(),
                 "SELECT name, type FROM pragma_table_list WHERE schema = 'main' AND type IN ('virtual', 'shadow') "
                 "ORDER BY name",
                 nlohmann::json::array(), &tables);
  for (const auto& row : tables)
    (row["type"] == "virtual" ? indexes : storage).push_back(row["name"].get<std::string>());
  // Returns before BEGIN, so no transaction is left open.
  if (indexes.empty()) return;
  run_script(copy, "BEGIN");
  try {
    {
      // Ends with the block, so the index statements below run with defensive mode on again.
      ShadowTablesWritable writable(copy);
      for (const auto& table : storage) {
        run_script(copy, "DELETE FROM " + quoted_name(table));
        copy_rows(reference.connection(), copy, table);
      }
    }
    for (const auto& index : indexes)
      for (const auto& statement : reference.writes_into(index)) run_script(copy, statement);
    run_script(copy, "COMMIT");
  } catch (...) {
    copy.rollback();
    throw;
  }
}

}  // namespace quorvane::host::sql
