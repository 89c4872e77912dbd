#include "host/sql/statistics_tables.h"

#include "host/sql/sql_error.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvane::host::sql {

namespace {

struct OwnForm {
  const char* name;
  const char* sql;
};

// The tables exactly as ANALYZE writes them into the schema; sqlite_stat2
// and sqlite_stat3 come from older versions of SQLite.
constexpr OwnForm kOwnForms[] = {
    {"sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
    {"sqlite_stat2", "CREATE TABLE sqlite_stat2(tbl,idx,sampleno,sample)"},
    {"sqlite_stat3", "CREATE TABLE sqlite_stat3(tbl,idx,neq,nlt,ndlt,sample)"},
    {"sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"},
};

// While the copy is opened no value may grow past this, nor a pattern be
// matched: a crafted statistics table whose columns SQLite computes while it
// reads them fails at its first row instead of costing long for each. The
// longest statement of the schema is a few kilobytes.
constexpr int kOpeningValueLimit = 1 << 16;
constexpr int kOpeningPatternLimit = 8;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct SchemaRow {
  std::string type, name, sql;
};

std::string column_text(sqlite3_stmt* stmt, int i) {
  const auto* text = sqlite3_column_text(stmt, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

std::vector<SchemaRow> statistics_rows(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  // The names SQLite reads statistics from, in any case.
  int rc = sqlite3_prepare_v2(db,
                              "SELECT type, name, sql FROM sqlite_schema WHERE lower(name) IN ('sqlite_stat1', "
                              "'sqlite_stat2', 'sqlite_stat3', 'sqlite_stat4') ORDER BY rowid",
                              -1, &raw, nullptr);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  std::vector<SchemaRow> out;
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      out.push_back({column_text(stmt.get(), 0), column_text(stmt.get(), 1), column_text(stmt.get(), 2)});
  // No statistics SQLite makes, and no text of this application's schema, come near the limit.
  if (rc == SQLITE_TOOBIG)
    throw SqlError(
        "the file is not a backup of this application: opening it reads a value longer than any of its "
        "schema or statistics");
  if (rc != SQLITE_DONE) throw SqlError(std::string("the file's schema cannot be read: ") + sqlite3_errmsg(db));
  return out;
}

bool own_form(const SchemaRow& row) {
  if (row.type != "table") return false;
  for (const auto& form : kOwnForms)
    if (row.name == form.name && row.sql == form.sql) return true;
  return false;
}

bool statistics_name(const std::string& name) {
  for (const auto& form : kOwnForms)
    if (name == form.name) return true;
  return false;
}

}  // namespace

void drop_statistics_tables(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) throw SqlError(std::string("cannot open the copy: ") + sqlite3_errstr(rc));
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kOpeningValueLimit);
  sqlite3_limit(db.get(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kOpeningPatternLimit);
  for (const auto& row : statistics_rows(db.get())) {
    if (!own_form(row)) {
      if (row.type == "table" && statistics_name(row.name))
        throw SqlError("the file's table \"" + row.name + "\" differs from the one SQLite makes");
      throw SqlError("the file holds " + row.type + " \"" + row.name + "\", which this application does not make");
    }
    const std::string drop = "DROP TABLE \"" + row.name + "\"";
    char* message = nullptr;
    if (sqlite3_exec(db.get(), drop.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errmsg(db.get());
      sqlite3_free(message);
      throw SqlError("the file's table \"" + row.name + "\" cannot be dropped: " + text);
    }
  }
}

}  // namespace quorvane::host::sql
