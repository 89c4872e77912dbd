#include "host/sql/sqlite_connection.h"

#include "host/sql/sql_error.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace quorvane::host::sql {

namespace {

constexpr const char* kAttachRefused =
    "ATTACH is refused: the database may not open other files";
constexpr const char* kVacuumIntoRefused =
    "VACUUM INTO is refused: the database may not write other files";
constexpr const char* kExtensionRefused = "loading extensions is refused";

// The keywords of a statement text, upper-cased, skipping comments, string
// literals and quoted names (enough to recognise "VACUUM ... INTO").
std::vector<std::string> keywords(std::string_view sql) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t end = sql.find(close, i + 1);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                                sql[i] == '$'))
        ++i;
      std::string word(sql.substr(start, i - start));
      for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      out.push_back(std::move(word));
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

Connection::Connection(const std::filesystem::path& file) {
  int rc = sqlite3_open_v2(file.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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
  char* message = nullptr;
  rc = sqlite3_exec(db_, "PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = OFF;", nullptr,
                    nullptr, &message);
  sqlite3_free(message);
  // Write-ahead logging: readers never wait for a writer and a commit costs
  // one sync of the log instead of a journal file per transaction; FULL keeps
  // every committed change through a power cut. Where the file system cannot
  // hold a log the default journal stays.
  if (rc == SQLITE_OK)
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr,
                 nullptr);
  if (rc != SQLITE_OK || !enabled) {
    std::string text = rc != SQLITE_OK ? error_text(rc) : "foreign keys cannot be enforced";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(text);
  }
  sqlite3_set_authorizer(db_, &Connection::authorize, this);
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

std::string Connection::error_text(int rc) const {
  // A statement the authorizer turned away fails for that reason alone.
  if (!refusal_.empty())
    return "error returned from database: (code: " + std::to_string(SQLITE_AUTH) + ") " + refusal_;
  int code = db_ ? sqlite3_extended_errcode(db_) : rc;
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  return "error returned from database: (code: " + std::to_string(code) + ") " + message;
}

void Connection::check_statement(sqlite3_stmt* stmt) {
  auto words = keywords(sqlite3_sql(stmt));
  if (!words.empty() && words[0] == "VACUUM") {
    for (const auto& w : words)
      if (w == "INTO") {
        refusal_ = kVacuumIntoRefused;
        throw SqlError(error_text(SQLITE_AUTH));
      }
  }
}

int Connection::authorize(void* self, int action, const char* a, const char* b, const char*,
                          const char*) {
  auto* conn = static_cast<Connection*>(self);
  switch (action) {
    case SQLITE_ATTACH:
      // A plain VACUUM attaches a private temporary database (empty name);
      // any named file is outside this database's reach.
      if (a && *a == '\0') return SQLITE_OK;
      conn->refusal_ = kAttachRefused;
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      if (b && sqlite3_stricmp(b, "load_extension") == 0) {
        conn->refusal_ = kExtensionRefused;
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace quorvane::host::sql
