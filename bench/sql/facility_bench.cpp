// The SQL facility's handlers, called as the bridge calls them, beside the same
// statements on the raw SQLite API on the same file. Printed, not asserted.
#include "host/facility_registry.h"
#include "host/host_env.h"
#include "host/sql/sql_facility.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace host = quorvane::host;

// kPage counts from 1, so page 1000 of 50 rows starts at offset 999 * 50 = 49,950, near the middle
// of the 100,000 rows.
constexpr int kRows = 100000, kLookups = 2000, kPages = 30, kPageSize = 50, kPage = 1000;
const std::string kDb = "sqlite:quorvane.db";
const std::string kInsert =
    "INSERT INTO print_jobs (id, user_id, status, duration_minutes, total_cost, notes, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
const std::string kByKey = "SELECT * FROM print_jobs WHERE id = ?";
const std::string kList = "SELECT * FROM print_jobs WHERE user_id = ? ORDER BY created_at DESC";
// The window count is taken before LIMIT cuts the result, so a page of 50 rows still carries the
// full 100,000 in __total. Values bind in the order user, limit, offset.
const std::string kWindowPage = "SELECT *, COUNT(*) OVER() AS __total FROM (" + kList + ") LIMIT ? OFFSET ?";

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Stats {
  double median, p99;
};
// Takes a copy because it sorts, and needs at least one sample. With 2,000 lookups the median is
// element 1000 and the p99 element 1980; with 30 pages they are elements 15 and 29, so the page
// p99 is simply the slowest run.
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// Values follow the column order of kInsert. The stamp advances one minute per row: i = 1500 gives
// day 1 + 1 = 2, hour 25 % 24 = 1, minute 0. It starts over after 28 * 1440 = 40,320 rows, so
// created_at has duplicates. The prefix keeps the ids of the two insert runs apart in the shared
// table.
json row(const char* prefix, int i) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-01-%02dT%02d:%02d:00.000Z", 1 + i / 1440 % 28, i / 60 % 24, i % 60);
  return {std::string(prefix) + "-" + std::to_string(i),
          "bench-user",
          "queued",
          i % 600,
          i * 0.01,
          "job " + std::to_string(i),
          stamp};
}

struct Facility {
  host::FacilityRegistry registry;
  // Turns the callback handler into a blocking call: get() waits until the handler has replied,
  // which also keeps p alive for the lambda's reference. The op must be registered, since the
  // result of find is dereferenced at once. A failed reply throws, so a broken statement ends the
  // run instead of being timed.
  quorvane::Reply call(const std::string& op, json args) {
    std::promise<quorvane::Reply> p;
    (*registry.find(op))({op, std::move(args), nullptr, "bench"},
                         [&](quorvane::Reply r) { p.set_value(std::move(r)); });
    auto r = p.get_future().get();
    if (!r.ok) throw std::runtime_error(op + ": " + r.error);
    return r;
  }
  quorvane::Reply exec(const std::string& q, json v = json::array()) {
    return call("sql|execute", {{"db", kDb}, {"query", q}, {"values", std::move(v)}});
  }
  quorvane::Reply select(const std::string& q, json v) {
    return call("sql|select", {{"db", kDb}, {"query", q}, {"values", std::move(v)}});
  }
};

// Raw API: prepare once, bind, step, read every column as the facility does.
struct Raw {
  sqlite3* db = nullptr;
  explicit Raw(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open");
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  }
  // sqlite3_close refuses while prepared statements remain, so callers of prepare() finalize
  // theirs first.
  ~Raw() { sqlite3_close(db); }
  sqlite3_stmt* prepare(const std::string& q) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return s;
  }
  // The reset comes first because SQLite rejects new bindings on a statement that has been stepped
  // and not reset. Parameters count from 1, the array from 0. SQLITE_TRANSIENT makes SQLite copy
  // the text: callers pass a temporary array that is gone before drain() steps the statement.
  static void bind(sqlite3_stmt* s, const json& values) {
    sqlite3_reset(s);
    for (size_t i = 0; i < values.size(); ++i) {
      const auto& v = values[i];
      int k = static_cast<int>(i + 1);
      if (v.is_string()) sqlite3_bind_text(s, k, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
      else if (v.is_number_integer()) sqlite3_bind_int64(s, k, v.get<long long>());
      else sqlite3_bind_double(s, k, v.get<double>());
    }
  }
  // Reading the columns as text puts the cost of fetching and converting values into the timing.
  // An INSERT yields no row, so its first step does the write and the count stays 0.
  static int drain(sqlite3_stmt* s) {
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_text(s, c);
      ++n;
    }
    return n;
  }
};

// A ratio above 1 means the facility is slower: 3.0 ms against 1.5 ms prints 2.0x.
void line(const char* name, double bridge, double raw) {
  std::printf("%-44s %12.3f %12.3f %8.1fx\n", name, bridge, raw, bridge / raw);
}

}  // namespace

int main() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir_template[] = "/tmp/quorvane-sql-bench-XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::filesystem::path dir = dir_template;
  {
    // The inner block destroys the facility and the raw connection before the directory is
    // removed.
    Facility f;
    host::HostEnv env;
    env.folders.app_data = dir;
    host::register_sql_facility(f.registry, env, kDb, host::builtin_migrations());

    auto t = Clock::now();
    f.call("sql|load", {{"db", kDb}});
    std::printf("load with all migrations: %.1f ms\n", ms_since(t));
    f.exec("INSERT INTO users (id, username, password_hash) VALUES ('bench-user', 'bench', 'x')");

    // One transaction around all rows, here and in the raw run, so neither side pays for a commit
    // per insert.
    t = Clock::now();
    f.exec("BEGIN TRANSACTION");
    for (int i = 0; i < kRows; ++i) f.exec(kInsert, row("job", i));
    f.exec("COMMIT");
    const double facility_insert = ms_since(t);

    std::vector<double> look;
    for (int i = 0; i < kLookups; ++i) {
      t = Clock::now();
      // 7919 shares no factor with 100,000, so the 2,000 lookups hit distinct ids scattered over
      // the table: i = 13 gives 102,947 % 100,000 = 2947.
      auto r = f.select(kByKey, {"job-" + std::to_string(i * 7919 % kRows)});
      look.push_back(ms_since(t));
      if (r.value.size() != 1) throw std::runtime_error("lookup");
    }
    std::vector<double> page;
    const int offset = (kPage - 1) * kPageSize;
    for (int i = 0; i < kPages; ++i) {
      t = Clock::now();
      auto r = f.select(kWindowPage, {"bench-user", kPageSize, offset});
      page.push_back(ms_since(t));
      // Checked after the time is taken, so the check adds nothing to the sample.
      if (r.value.size() != kPageSize || r.value[0]["__total"] != kRows) throw std::runtime_error("page");
    }

    // Opened after the facility's COMMIT, so this connection sees all 100,000 rows.
    Raw raw(dir / "quorvane.db");
    // Warm the new connection's page cache as the facility's already is.
    sqlite3_exec(raw.db, "SELECT * FROM print_jobs", nullptr, nullptr, nullptr);
    sqlite3_stmt* by_key = raw.prepare(kByKey);
    std::vector<double> raw_look;
    for (int i = 0; i < kLookups; ++i) {
      t = Clock::now();
      Raw::bind(by_key, {"job-" + std::to_string(i * 7919 % kRows)});
      Raw::drain(by_key);
      raw_look.push_back(ms_since(t));
    }
    sqlite3_stmt* window = raw.prepare(kWindowPage);
    std::vector<double> raw_page;
    for (int i = 0; i < kPages; ++i) {
      t = Clock::now();
      Raw::bind(window, {"bench-user", kPageSize, offset});
      Raw::drain(window);
      raw_page.push_back(ms_since(t));
    }
    // The raw inserts come after both raw reads; earlier, they would double the rows that the
    // window query counts and sorts.
    sqlite3_stmt* insert = raw.prepare(kInsert);
    t = Clock::now();
    sqlite3_exec(raw.db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      Raw::bind(insert, row("raw", i));
      Raw::drain(insert);
    }
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    const double raw_insert = ms_since(t);
    for (auto* s : {by_key, window, insert}) sqlite3_finalize(s);

    auto a = stats(look), b = stats(raw_look), c = stats(page), d = stats(raw_page);
    std::printf("\n%-44s %12s %12s %9s\n", "in-process, ms", "facility", "raw sqlite3", "ratio");
    line("select one row by key, median", a.median, b.median);
    line("select one row by key, p99", a.p99, b.p99);
    line("page 1000 of 50 of 100,000 (window), median", c.median, d.median);
    line("100,000 inserts in one transaction", facility_insert, raw_insert);
  }
  std::filesystem::remove_all(dir);
}
