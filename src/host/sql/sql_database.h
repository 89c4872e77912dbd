#pragma once
#include "host/sql/sql_facility.h"
#include "host/sql/sqlite_connection.h"
#include "lib/reply.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host::sql {

// The file an address names: "sqlite:<file name>" inside `folder`. Throws
// SqlError for any other form (paths, parent folders, memory databases).
std::filesystem::path database_path(const std::string& address, const std::filesystem::path& folder);

// The one database of the facility and its connection. Every member runs on
// the facility's worker thread only.
class SqlDatabase {
 public:
  // A new file is made from `baseline` (schema_baseline.h) when it stands for
  // the first of `migrations`; its text is read where it lies, and must outlive
  // the database (the built one lives as long as the program).
  SqlDatabase(std::string address, std::filesystem::path folder, std::vector<Migration> migrations,
              std::string_view baseline = {});

  // Opens the file (creating folder and file) and applies pending
  // migrations, unless already open. Answers the address.
  Reply load(const std::string& db);
  // Rows of every statement of `query`, as objects keyed by column name.
  Reply select(const std::string& db, const std::string& query, const nlohmann::json& values);
  // {rowsAffected, lastInsertId}.
  Reply execute(const std::string& db, const std::string& query, const nlohmann::json& values);
  // Closes the connection (a later load opens it again). Answers true.
  Reply close(const std::string* db);
  // Puts the checked copy that prepare_incoming made in place of the
  // database and opens it; on any failure the old database stays in use.
  // Answers {restored: true, previous: where the old database was kept}.
  Reply swap_in_restored();

  // The database file, and the address that names it.
  std::filesystem::path file() const { return database_path(address_, folder_); }
  const std::string& address() const { return address_; }

  // True while a transaction is open on the connection.
  bool in_transaction() const { return conn_ && conn_->in_transaction(); }
  // Undoes the open transaction, if any.
  void rollback() {
    if (conn_) conn_->rollback();
  }

 private:
  // Null when `db` is this database's address, else the refusal.
  std::optional<std::string> check_address(const std::string& db) const;
  std::optional<std::string> check_loaded(const std::string& db) const;
  // The open connection, with the pending migrations applied; throws SqlError.
  std::unique_ptr<Connection> open_migrated() const;

  std::string address_;
  std::filesystem::path folder_;
  std::vector<Migration> migrations_;
  std::string_view baseline_;
  std::unique_ptr<Connection> conn_;
  bool recovered_ = false;  // an interrupted restore is looked for once, before the first opening
};

}  // namespace quorvane::host::sql
