#include "host/sql/sqlite_connection.h"

#include "host/sql/sql_error.h"
#include "host/sql/text_collation.h"
#include "host/sql/text_fold.h"

#include <iterator>

namespace quorvane::host::sql {

namespace {

constexpr const char* kAttachRefused = "ATTACH is refused: the database may not open other files";
constexpr const char* kVacuumIntoRefused = "VACUUM INTO is refused: the database may not write other files";
constexpr const char* kExtensionRefused = "loading extensions is refused";
constexpr const char* kTokenizerRefused = "fts3_tokenizer() is refused: it reads and replaces native pointers";
constexpr const char* kPragmaRefused = "this PRAGMA is refused: it changes how or where the database is stored";

// Pragmas refused whether read or set: they point SQLite at other folders or
// let the schema's own records be rewritten.
constexpr const char* kPragmasNeverAdmitted[] = {"writable_schema", "temp_store_directory", "data_store_directory"};
// Pragmas that may be read but not set: they change the files used, the
// schema's bookkeeping or what the schema is trusted to run.
constexpr const char* kPragmasReadOnly[] = {"journal_mode", "schema_version", "trusted_schema", "legacy_file_format"};

// The table whose AUTOINCREMENT counter has no number left, if any: SQLite
// answers an insert into it as if the disk were full.
std::string used_up_counter(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::string table;
  if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_sequence WHERE seq = 9223372036854775807 LIMIT 1", -1, &stmt,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* name = sqlite3_column_text(stmt, 0);
    if (name) table = reinterpret_cast<const char*>(name);
  }
  sqlite3_finalize(stmt);
  return table;
}

bool named(const char* name, const char* const* first, const char* const* last) {
  if (!name) return false;
  for (; first != last; ++first)
    if (sqlite3_stricmp(name, *first) == 0) return true;
  return false;
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, Journal journal) {
  int rc =
      sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = error_text(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(text);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Debian's build has the opposite defaults: the schema relies on
  // cascading foreign keys and on updated_at triggers that do not re-fire.
  int enabled = 0;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // Defensive mode: no writable schema, no raw edits of shadow tables or of
  // the file behind SQLite's back. Debian builds the tokenizer pointer
  // function in; it stays off, as does extension loading, so no function
  // with side effects is left for the schema to run. The schema is trusted
  // to use its full-text indexes from triggers (SQLite counts every FTS5
  // table as unsafe there otherwise); a file taken in by a restore must hold
  // exactly the objects the migrations make, and whatever SQLite marks
  // direct-only stays refused inside the schema all the same.
  int defensive = 0;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr);
  char* message = nullptr;
  rc = sqlite3_exec(db_, "PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = OFF;", nullptr, nullptr, &message);
  sqlite3_free(message);
  // Write-ahead logging: readers never wait for a writer and a commit costs
  // one sync of the log instead of a journal file per transaction; FULL keeps
  // every committed change through a power cut. Where the file system cannot
  // hold a log the default journal stays.
  if (rc == SQLITE_OK)
    sqlite3_exec(db_,
                 journal == Journal::WriteAhead ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                                                : "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;",
                 nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = register_text_functions(db_);
  const bool collations = rc == SQLITE_OK && register_text_collations(db_, &sqlite3_create_collation_v2) == SQLITE_OK;
  if (rc != SQLITE_OK || !enabled || !defensive || !collations) {
    std::string text = rc != SQLITE_OK ? error_text(rc)
                       : !enabled      ? "foreign keys cannot be enforced"
                       : !defensive    ? "the database cannot be opened in defensive mode"
                                       : "the languages' text collations cannot be made";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(text);
  }
  sqlite3_set_authorizer(db_, &Connection::authorize, this);
}

Connection::~Connection() {
  statements_.clear();
  if (db_) sqlite3_close_v2(db_);
}

std::string Connection::error_text(int rc) const {
  // A statement the authorizer turned away fails for that reason alone.
  if (!refusal_.empty()) return "error returned from database: (code: " + std::to_string(SQLITE_AUTH) + ") " + refusal_;
  int code = db_ ? sqlite3_extended_errcode(db_) : rc;
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (db_ && code == SQLITE_FULL) {
    if (auto table = used_up_counter(db_); !table.empty())
      message =
          "the table \"" + table + "\" has no row numbers left: its AUTOINCREMENT counter is at its largest value";
  }
  return "error returned from database: (code: " + std::to_string(code) + ") " + message;
}

int Connection::step(sqlite3_stmt* stmt) {
  stepping_ = true;
  int rc = sqlite3_step(stmt);
  stepping_ = false;
  return rc;
}

void Connection::rollback() {
  if (in_transaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

const char* Connection::refusal_for(int action, const char* a, const char* b) const {
  switch (action) {
    case SQLITE_ATTACH:
      // A plain VACUUM attaches a private temporary database (empty name)
      // while it runs; VACUUM INTO attaches its target file the same way.
      if (a && *a == '\0') return nullptr;
      return stepping_ ? kVacuumIntoRefused : kAttachRefused;
    case SQLITE_FUNCTION:
      if (b && sqlite3_stricmp(b, "load_extension") == 0) return kExtensionRefused;
      if (b && sqlite3_stricmp(b, "fts3_tokenizer") == 0) return kTokenizerRefused;
      return nullptr;
    case SQLITE_PRAGMA:
      if (named(a, std::begin(kPragmasNeverAdmitted), std::end(kPragmasNeverAdmitted))) return kPragmaRefused;
      if (b && named(a, std::begin(kPragmasReadOnly), std::end(kPragmasReadOnly))) return kPragmaRefused;
      return nullptr;
    default: return nullptr;
  }
}

int Connection::authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
  auto* conn = static_cast<Connection*>(self);
  const char* refusal = conn->refusal_for(action, a, b);
  if (!refusal) return SQLITE_OK;
  conn->refusal_ = refusal;
  return SQLITE_DENY;
}

}  // namespace quorvane::host::sql
