#pragma once
#include "host/sql/statement_cache.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::host::sql {

// One SQLite connection with the settings the schema relies on: foreign keys
// enforced, recursive triggers off. It runs in SQLite's defensive mode without
// functions that have side effects, and one authorizer keeps the page away from other files
// and from the schema's storage (ATTACH, VACUUM INTO, extension loading,
// native tokenizer pointers, pragmas that move or rewrite what is stored).
// Not thread-safe: it is used by one worker thread at a time.
class Connection {
 public:
  // How committed changes reach the file: through a write-ahead log (the live
  // database), or a rollback journal that leaves no companion file behind
  // once the connection closes (copies being checked before a restore).
  enum class Journal { WriteAhead, Rollback };

  // Opens (creating when missing) the database file; throws SqlError.
  explicit Connection(const std::filesystem::path& file, Journal journal = Journal::WriteAhead);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }

  // "error returned from database: (code: N) message" for the last failure.
  std::string error_text(int rc) const;

  // Called before each statement is prepared so a refusal is reported for
  // the statement that caused it.
  void clear_refusal() { refusal_.clear(); }
  // sqlite3_step, marked so the authorizer can tell a statement's own
  // attachments (VACUUM INTO) from an ATTACH being prepared.
  int step(sqlite3_stmt* stmt);

  // True while a transaction is open on this connection.
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  // Undoes the open transaction, if any.
  void rollback();

  // Statements kept prepared for the next call with the same text.
  StatementCache& statements() { return statements_; }

 private:
  static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);

  // Answers the refusal text for an action, or nullptr to admit it.
  const char* refusal_for(int action, const char* a, const char* b) const;

  sqlite3* db_ = nullptr;
  StatementCache statements_;
  std::string refusal_;
  bool stepping_ = false;
};

}  // namespace quorvane::host::sql
