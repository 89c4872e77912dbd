/*
 * Drives the SQL facility's handlers from tests and turns their callback replies into values a
 * test can wait for. A posted call takes a slot in the shared `Pending`, the reply callback fills
 * it, and `wait_all` blocks until every slot is filled, then empties the list. `call_as` bypasses
 * that list with a promise of its own, so threads do not collect each other's replies. `RawDb`
 * reads and writes a database file on a separate SQLite connection.
 */
#include "sql_harness.h"

#include "host/host_env.h"
#include "host/sql/text_collation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace sql_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-sql-XXXXXX";
  // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
  // writable buffer, and `pattern` holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the process.
  fs::remove_all(path_, ignored);
}

// `replies` has one slot per posted call, empty until answered; `arrival` lists slots in the order
// they were filled. With calls 0, 1 and 2 posted and 1 answered first, `arrival` could be {1, 0,
// 2}. `mutex` guards both.
struct SqlHarness::Pending {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Reply>> replies;
  std::vector<size_t> arrival;
};

SqlHarness::SqlHarness(const fs::path& root, std::vector<Migration> migrations, quorvane::host::HostMode mode,
                       std::string baseline)
    : folder_(folder_for(root)),
      baseline_(std::move(baseline)),
      registry_(std::make_unique<quorvane::host::FacilityRegistry>()),
      pending_(std::make_shared<Pending>()) {
  quorvane::host::HostEnv env;
  env.folders.app_data = folder_;
  env.mode = mode;
  env.on_page_closed = [this](quorvane::host::HostEnv::PageObserver observer) {
    page_observers_.push_back(std::move(observer));
  };
  quorvane::host::register_sql_facility(*registry_, env, kAddress, std::move(migrations), {}, baseline_);
}

// Drops the facility while the observers it registered still exist; plain member destruction would
// take `page_observers_` before `registry_`.
SqlHarness::~SqlHarness() { reset(); }

void SqlHarness::reset() { registry_.reset(); }

void SqlHarness::close_page(const std::string& page) {
  for (auto& observer : page_observers_) observer(page);
}

size_t SqlHarness::execute_as(const std::string& page, const std::string& query, json values) {
  return post_as(page, "sql|execute", {{"db", kAddress}, {"query", query}, {"values", std::move(values)}});
}

size_t SqlHarness::post_as(const std::string& page, const std::string& op, const json& args) {
  const auto* handler = registry_->find(op);
  if (!handler) throw std::runtime_error("no handler for " + op);
  size_t index;
  {
    std::lock_guard lock(pending_->mutex);
    index = pending_->replies.size();
    pending_->replies.emplace_back();
  }
  // The lock is released before the handler runs: a headless facility may answer on this very
  // thread, and the callback locks the same mutex.
  quorvane::host::FacilityCall call{op, args, nullptr, page};
  (*handler)(std::move(call), [pending = pending_, index](Reply reply) {
    // The callback shares ownership of `Pending`, so a reply arriving after the harness is gone
    // still has somewhere to land.
    std::lock_guard lock(pending->mutex);
    if (pending->replies[index]) throw std::logic_error("a call was answered twice");
    pending->replies[index] = std::move(reply);
    pending->arrival.push_back(index);
    pending->changed.notify_all();
  });
  return index;
}

Reply SqlHarness::call_as(const std::string& page, const std::string& op, const json& args) {
  const auto* handler = registry_->find(op);
  if (!handler) throw std::runtime_error("no handler for " + op);
  // The promise is shared with the callback, so it outlives this call if the wait times out and
  // the reply comes late.
  auto reply = std::make_shared<std::promise<Reply>>();
  auto answer = reply->get_future();
  (*handler)(quorvane::host::FacilityCall{op, args, nullptr, page},
             [reply](Reply r) { reply->set_value(std::move(r)); });
  if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
    throw std::runtime_error("the facility did not answer " + op);
  return answer.get();
}

std::vector<Reply> SqlHarness::wait_all(std::vector<size_t>* arrival) {
  std::unique_lock lock(pending_->mutex);
  // With nothing posted both counts are 0 and the wait ends at once.
  bool done = pending_->changed.wait_for(lock, std::chrono::seconds(120),
                                         [&] { return pending_->arrival.size() == pending_->replies.size(); });
  if (!done) throw std::runtime_error("the facility did not answer every call");
  std::vector<Reply> out;
  for (auto& r : pending_->replies) out.push_back(std::move(*r));
  if (arrival) *arrival = pending_->arrival;
  pending_->replies.clear();
  pending_->arrival.clear();
  return out;
}

Reply SqlHarness::call(const std::string& op, const json& args) {
  post(op, args);
  // `back()` is the call just posted; replies to earlier posts not yet collected are waited for
  // too, and dropped.
  return std::move(wait_all().back());
}

Reply SqlHarness::select(const std::string& query, json values) {
  return call("sql|select", {{"db", kAddress}, {"query", query}, {"values", std::move(values)}});
}

Reply SqlHarness::execute(const std::string& query, json values) {
  return call("sql|execute", {{"db", kAddress}, {"query", query}, {"values", std::move(values)}});
}

std::vector<Migration> real_migrations() {
  std::vector<Migration> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(QV_MIGRATIONS_DIR))
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string name = file.stem().string();
    // A file named `0003_users.sql` gives version 3 and description `users`: four digits, one
    // separator, then the rest.
    out.push_back({std::stoll(name.substr(0, 4)), name.substr(5), text.str()});
  }
  return out;
}

std::vector<Migration> builtin_prefix(size_t count) {
  auto all = quorvane::host::builtin_migrations();
  if (all.size() > count) all.resize(count);
  return all;
}

RawDb::RawDb(const fs::path& file) {
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + file.string());
  // Writes into tables indexed in the languages' collations need them, as on the host's connections.
  if (quorvane::host::sql::register_text_collations(db_, &sqlite3_create_collation_v2) != SQLITE_OK)
    throw std::runtime_error("cannot register the text collations on " + file.string());
}

RawDb::~RawDb() { sqlite3_close_v2(db_); }

void RawDb::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(text + " in: " + sql);
  }
}

std::vector<std::vector<std::string>> RawDb::rows(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
  std::vector<std::vector<std::string>> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = sqlite3_column_text(stmt, i);
      // SQL NULL gets a marker of its own so that it differs from an empty string.
      row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return out;
}

// Needs a number in the first column of the first row: `at` throws when there is no row, `stoll`
// on "<null>".
std::int64_t RawDb::count(const std::string& sql) { return std::stoll(rows(sql).at(0).at(0)); }

bool RawDb::has_column(const std::string& table, const std::string& column) {
  return count("SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'") > 0;
}

}  // namespace sql_test
