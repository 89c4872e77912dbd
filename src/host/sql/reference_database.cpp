#include "host/sql/reference_database.h"

#include "host/sql/migrator.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <memory>
#include <set>

namespace quorvane::host::sql {

namespace {

// What the statement being prepared writes into itself; a virtual table's
// creation or removal forgets what was written into the one before it.
struct Recorder {
  std::set<std::string> inserts;
  std::map<std::string, std::vector<std::string>>* writes;
};

int record(void* self, int action, const char* a, const char*, const char*, const char* trigger) {
  auto* recorder = static_cast<Recorder*>(self);
  if (a && !trigger && action == SQLITE_INSERT) recorder->inserts.insert(a);
  if (a && (action == SQLITE_CREATE_VTABLE || action == SQLITE_DROP_VTABLE)) recorder->writes->erase(a);
  return SQLITE_OK;
}

// Runs `sql` one statement at a time, noting which tables each one inserts into.
void run_recording(Connection& conn, const std::string& sql, Recorder& recorder) {
  const char* tail = sql.c_str();
  while (*tail) {
    recorder.inserts.clear();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(conn.get(), tail, -1, &raw, &tail);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) throw SqlError(conn.error_text(rc));
    if (!stmt) continue;  // a comment or the blanks at the end
    const auto inserts = recorder.inserts;
    do rc = sqlite3_step(stmt.get());
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) throw SqlError(conn.error_text(rc));
    for (const auto& table : inserts) (*recorder.writes)[table].push_back(sqlite3_sql(stmt.get()));
  }
}

}  // namespace

ReferenceDatabase::ReferenceDatabase(const std::vector<Migration>& ordered, size_t count) {
  run_script(conn_, bookkeeping_table_sql());
  // The migrations are this application's own texts: while they run, the
  // authorizer only takes notes.
  Recorder recorder{{}, &writes_};
  sqlite3_set_authorizer(conn_.get(), record, &recorder);
  try {
    for (size_t i = 0; i < count; ++i) run_recording(conn_, ordered[i].sql, recorder);
  } catch (...) {
    sqlite3_set_authorizer(conn_.get(), nullptr, nullptr);
    throw;
  }
  sqlite3_set_authorizer(conn_.get(), nullptr, nullptr);
}

std::vector<std::string> ReferenceDatabase::writes_into(const std::string& table) const {
  auto it = writes_.find(table);
  return it == writes_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace quorvane::host::sql
