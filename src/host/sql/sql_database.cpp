#include "host/sql/sql_database.h"

#include "host/sql/migrator.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"
#include "lib/private_files.h"

namespace quorvane::host::sql {

namespace fs = std::filesystem;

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

SqlDatabase::SqlDatabase(std::string address, fs::path folder, std::vector<Migration> migrations)
    : address_(std::move(address)), folder_(std::move(folder)), migrations_(std::move(migrations)) {}

std::optional<std::string> SqlDatabase::check_address(const std::string& db) const {
  if (db == address_) return std::nullopt;
  return "unknown database \"" + db + "\": only \"" + address_ + "\" can be loaded";
}

std::optional<std::string> SqlDatabase::check_loaded(const std::string& db) const {
  if (auto refused = check_address(db)) return refused;
  if (!conn_) return "database " + db + " is not loaded";
  return std::nullopt;
}

Reply SqlDatabase::load(const std::string& db) {
  if (auto refused = check_address(db)) return Reply::failure(*refused);
  if (conn_) return Reply::success(address_);
  try {
    const fs::path file = database_path(address_, folder_);
    if (auto error = make_private_folder(folder_); !error.empty()) throw SqlError(error);
    if (auto error = make_database_private(file); !error.empty()) throw SqlError(error);
    auto conn = std::make_unique<Connection>(file);
    apply_migrations(*conn, migrations_);
    conn_ = std::move(conn);
    return Reply::success(address_);
  } catch (const SqlError& e) { return Reply::failure(e.what()); }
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

Reply SqlDatabase::close(const std::string* db) {
  if (db)
    if (auto refused = check_address(*db)) return Reply::failure(*refused);
  conn_.reset();
  return Reply::success(true);
}

}  // namespace quorvane::host::sql
