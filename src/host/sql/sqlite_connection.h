#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::host::sql {

// One SQLite connection with the settings the schema relies on: foreign keys
// enforced, recursive triggers off, and no way to reach files other than its
// own (ATTACH, VACUUM INTO and extension loading are refused).
// Not thread-safe: it is used by one worker thread at a time.
class Connection {
 public:
  // Opens (creating when missing) the database file; throws SqlError.
  explicit Connection(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }

  // "error returned from database: (code: N) message" for the last failure.
  std::string error_text(int rc) const;

  // Called before each statement is prepared so a refusal is reported for
  // the statement that caused it.
  void clear_refusal() { refusal_.clear(); }
  // Throws SqlError when a prepared statement must not run here (VACUUM INTO).
  void check_statement(sqlite3_stmt* stmt);

 private:
  static int authorize(void* self, int action, const char* a, const char* b, const char* db,
                       const char* trigger);

  sqlite3* db_ = nullptr;
  std::string refusal_;
};

}  // namespace quorvane::host::sql
