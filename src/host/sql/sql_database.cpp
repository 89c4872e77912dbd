/*
 * Turns an address into one file of the data folder and serves loading, queries, closing and the
 * swap of a restored copy over a single connection, conn_. A null conn_ means closed: load fills
 * it through open_migrated, and select and execute refuse until that has happened. SqlError thrown
 * below this layer is caught in the members that answer a Reply and becomes its failure text. The
 * swap closes the connection before files change names and opens it again afterwards, on the new
 * file or on the old one.
 */
#include "host/sql/sql_database.h"

#include "host/sql/backup_parts.h"
#include "host/sql/database_restore.h"
#include "host/sql/durable_files.h"
#include "host/sql/migrator.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"
#include "lib/private_files.h"

#include <iostream>

namespace quorvane::host::sql {

namespace fs = std::filesystem;

// Cuts the seven characters of the scheme, so "sqlite:quorvane.db" in folder /data gives
// /data/quorvane.db. "sqlite::memory:" leaves ":memory:", which the leading colon rules out.
fs::path database_path(const std::string& address, const fs::path& folder) {
  constexpr std::string_view scheme = "sqlite:";
  if (address.rfind(scheme, 0) != 0)
    throw SqlError("the database address \"" + address + "\" does not start with \"sqlite:\"");
  const std::string name = address.substr(scheme.size());
  // Only a plain file name: the database stays inside the data folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\?#") != std::string::npos ||
      name.find('\0') != std::string::npos || name[0] == ':')
    throw SqlError("the database address \"" + address + "\" must be \"sqlite:\" followed by a plain file name");
  if (folder.empty()) throw SqlError("no application data folder could be determined");
  return folder / name;
}

SqlDatabase::SqlDatabase(std::string address, fs::path folder, std::vector<Migration> migrations,
                         std::string_view baseline)
    : address_(std::move(address)),
      folder_(std::move(folder)),
      migrations_(std::move(migrations)),
      baseline_(baseline) {}

std::optional<std::string> SqlDatabase::check_address(const std::string& db) const {
  if (db == address_) return std::nullopt;
  return "unknown database \"" + db + "\": only \"" + address_ + "\" can be loaded";
}

// The address is compared first, so a wrong name is reported as unknown even while nothing is
// loaded.
std::optional<std::string> SqlDatabase::check_loaded(const std::string& db) const {
  if (auto refused = check_address(db)) return refused;
  if (!conn_) return "database " + db + " is not loaded";
  return std::nullopt;
}

// The connection is handed out only once its migrations have run. If any step throws, the local
// pointer closes it and conn_ keeps the value it had.
std::unique_ptr<Connection> SqlDatabase::open_migrated() const {
  const fs::path file = database_path(address_, folder_);
  if (auto error = make_private_folder(folder_); !error.empty()) throw SqlError(error);
  if (auto error = make_database_private(file); !error.empty()) throw SqlError(error);
  auto conn = std::make_unique<Connection>(file);
  apply_migrations(*conn, migrations_, baseline_);
  return conn;
}

Reply SqlDatabase::load(const std::string& db) {
  if (auto refused = check_address(db)) return Reply::failure(*refused);
  if (conn_) return Reply::success(address_);
  try {
    // Recovery has to precede the opening, since it may still move the database files. The flag is
    // set only after both steps return, so a failed recovery is tried again by the next load.
    if (!recovered_) {
      const std::string done = recover_interrupted_restore(RestoreFiles{file()});
      if (!done.empty()) std::cerr << "quorvane: " << done << "\n";
      const std::string swept = sweep_killed_backups(file());
      if (!swept.empty()) std::cerr << "quorvane: " << swept << "\n";
      recovered_ = true;
    }
    conn_ = open_migrated();
    return Reply::success(address_);
  } catch (const SqlError& e) { return Reply::failure(e.what()); }
}

Reply SqlDatabase::swap_in_restored() {
  const RestoreFiles files{file()};
  const bool was_open = conn_ != nullptr;
  // Shared exit for every refusal: drops the incoming copy and reopens the database only if it was
  // open on entry and has been closed since. A refusal for a busy log comes before the close and
  // keeps the existing connection.
  auto keep_old = [&](const std::string& why) {
    remove_database_files(files.incoming());
    if (was_open && !conn_) {
      try {
        conn_ = open_migrated();
      } catch (const SqlError&) {
        // The next load tries again; the refusal below is what the page hears.
      }
    }
    return Reply::failure(why);
  };
  try {
    if (conn_) {
      // Every committed change into the file itself, so that no log is left
      // beside it to be replayed onto the file that takes its name.
      auto rows = nlohmann::ordered_json::array();
      run_statements(*conn_, "PRAGMA wal_checkpoint(TRUNCATE)", nlohmann::json::array(), &rows);
      if (rows.empty() || rows[0]["busy"] != 0) return keep_old("the database is busy: its log could not be emptied");
      conn_.reset();
    }
    std::error_code ec;
    // For a missing log file_size returns the largest value and sets ec, so !ec is what lets that
    // normal case pass; only a log that exists and holds bytes stops the swap.
    if (fs::file_size(with_suffix(files.live, "-wal"), ec) > 0 && !ec)
      return keep_old("the database's log is still in use by another program");
    std::filesystem::remove(with_suffix(files.live, "-wal"), ec);
    std::filesystem::remove(with_suffix(files.live, "-shm"), ec);
    swap_files(files, archive_path(files, std::chrono::system_clock::now()));
  } catch (const SqlError& e) { return keep_old(e.what()); }
  try {
    conn_ = open_migrated();
  } catch (const SqlError& e) {
    conn_.reset();
    // The old file must have its name back before keep_old runs, because keep_old opens whatever
    // lies at the live path.
    undo_swap(files);
    return keep_old(std::string("the restored database could not be opened, the previous one is in use: ") + e.what());
  }
  nlohmann::ordered_json out;
  out["restored"] = true;
  try {
    out["previous"] = finish_swap(files).string();
  } catch (const SqlError&) {
    // The new database is in place and open; start-up moves the old one later.
    out["previous"] = files.previous().string();
  }
  return Reply::success(std::move(out));
}

Reply SqlDatabase::select(const std::string& db, const std::string& query, const nlohmann::json& values) {
  if (auto refused = check_loaded(db)) return Reply::failure(*refused);
  try {
    auto rows = nlohmann::ordered_json::array();
    run_statements(*conn_, query, values, &rows);
    return Reply::success(std::move(rows));
  } catch (const SqlError& e) { return Reply::failure(e.what()); }
}

Reply SqlDatabase::execute(const std::string& db, const std::string& query, const nlohmann::json& values) {
  if (auto refused = check_loaded(db)) return Reply::failure(*refused);
  try {
    RunResult r = run_statements(*conn_, query, values, nullptr);
    nlohmann::ordered_json out;
    out["rowsAffected"] = r.rows_affected;
    out["lastInsertId"] = r.last_insert_id;
    return Reply::success(std::move(out));
  } catch (const SqlError& e) { return Reply::failure(e.what()); }
}

// A null db skips the address check. Closing twice also answers true, and recovered_ stays set, so
// a later load goes straight to the opening.
Reply SqlDatabase::close(const std::string* db) {
  if (db)
    if (auto refused = check_address(*db)) return Reply::failure(*refused);
  conn_.reset();
  return Reply::success(true);
}

}  // namespace quorvane::host::sql
