#include "host/sql/migrator.h"

#include "host/sql/schema_baseline.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>

namespace quorvane::host::sql {

namespace {

constexpr const char* kCreateBookkeeping = R"(CREATE TABLE IF NOT EXISTS schema_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))";

std::string text_of(const nlohmann::ordered_json& v) { return v.is_null() ? "" : v.dump(); }

// Rolls back what the failed version left, if SQLite has not done so itself.
void roll_back(Connection& conn) {
  if (!sqlite3_get_autocommit(conn.get())) sqlite3_exec(conn.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// While versions are applied their commits wait for no flush to the disk.
// With a write-ahead log a power cut can then only undo the versions applied
// last, each whole with its bookkeeping row, and the next opening applies them
// again; the log is still flushed before any checkpoint copies it into the
// file, and the next commit that flushes it keeps these versions too. Without
// a log (the rollback journal) commits stay flushed.
class UnflushedVersions {
 public:
  explicit UnflushedVersions(Connection& conn) : conn_(conn) {
    auto mode = nlohmann::ordered_json::array();
    run_statements(conn_, "PRAGMA journal_mode", nlohmann::json::array(), &mode);
    active_ = !mode.empty() && mode[0].value("journal_mode", "") == "wal";
    if (active_) run_script(conn_, "PRAGMA synchronous = NORMAL");
  }
  ~UnflushedVersions() {
    if (active_) sqlite3_exec(conn_.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  }
  UnflushedVersions(const UnflushedVersions&) = delete;
  UnflushedVersions& operator=(const UnflushedVersions&) = delete;

 private:
  Connection& conn_;
  bool active_ = false;
};

void apply_one(Connection& conn, const Migration& m, const Checksum& sum) {
  const auto started = std::chrono::steady_clock::now();
  try {
    run_script(conn, "BEGIN");
    run_script(conn, m.sql);
    nlohmann::json row = {m.version, m.description, nlohmann::json::binary({sum.begin(), sum.end()})};
    run_statements(conn,
                   "INSERT INTO schema_migrations (version, description, success, checksum, "
                   "execution_time) VALUES (?, ?, TRUE, ?, -1)",
                   row, nullptr);
    run_script(conn, "COMMIT");
  } catch (const SqlError& e) {
    roll_back(conn);
    throw SqlError("while executing migration " + std::to_string(m.version) + ": " + e.what());
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  run_statements(conn, "UPDATE schema_migrations SET execution_time = ? WHERE version = ?",
                 nlohmann::json::array({static_cast<std::int64_t>(elapsed), m.version}), nullptr);
}

}  // namespace

std::string_view bookkeeping_table_sql() { return kCreateBookkeeping; }

Checksum migration_checksum(std::string_view sql) {
  Checksum out{};
  unsigned int len = 0;
  if (EVP_Digest(sql.data(), sql.size(), out.data(), &len, EVP_sha384(), nullptr) != 1 || len != out.size())
    throw SqlError("cannot compute the SHA-384 digest of a migration");
  return out;
}

void apply_migrations(Connection& conn, std::vector<Migration> migrations, std::string_view baseline) {
  std::stable_sort(migrations.begin(), migrations.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  run_script(conn, kCreateBookkeeping);

  auto dirty = select_rows(conn,
                           "SELECT version FROM schema_migrations WHERE success = false "
                           "ORDER BY version LIMIT 1");
  if (!dirty.empty())
    throw SqlError("migration " + text_of(dirty[0]["version"]) +
                   " is partially applied; fix and remove row from `schema_migrations` table");

  std::map<std::int64_t, std::string> applied;  // version -> checksum bytes
  for (const auto& row : select_rows(conn, "SELECT version, checksum FROM schema_migrations ORDER BY version")) {
    if (!row["version"].is_number_integer())
      throw SqlError("schema_migrations holds a version that is not a number: " + text_of(row["version"]));
    std::string bytes;
    if (row["checksum"].is_array())
      for (const auto& b : row["checksum"]) bytes += static_cast<char>(b.get<int>());
    applied[row["version"].get<std::int64_t>()] = std::move(bytes);
  }

  for (const auto& [version, sum] : applied) {
    bool known =
        std::any_of(migrations.begin(), migrations.end(), [v = version](const Migration& m) { return m.version == v; });
    if (!known)
      throw SqlError("migration " + std::to_string(version) +
                     " was previously applied but is missing in the resolved migrations");
  }

  std::optional<UnflushedVersions> unflushed;
  // The versions a baseline made were matched against these texts as it applied them.
  size_t made = 0;
  if (applied.empty() && !baseline.empty()) {
    unflushed.emplace(conn);
    made = apply_schema_baseline(conn, migrations, baseline);
  }
  for (size_t i = made; i < migrations.size(); ++i) {
    const Migration& m = migrations[i];
    const Checksum sum = migration_checksum(m.sql);
    auto it = applied.find(m.version);
    if (it == applied.end()) {
      if (!unflushed) unflushed.emplace(conn);
      apply_one(conn, m, sum);
    } else if (it->second.size() != sum.size() || std::memcmp(it->second.data(), sum.data(), sum.size()) != 0) {
      throw SqlError("migration " + std::to_string(m.version) + " was previously applied but has been modified");
    }
  }
}

}  // namespace quorvane::host::sql
