// A registered SQL facility over a temporary data folder, called the way the
// bridge calls it, plus direct reads of the database file.
#pragma once
#include "host/facility_registry.h"
#include "host/host_env.h"
#include "host/sql/sql_facility.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sql_test {

using nlohmann::json;
using quorvane::Reply;
using quorvane::host::Migration;

inline constexpr const char* kAddress = "sqlite:quorvane.db";

// A fresh temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class SqlHarness {
 public:
  // The data folder is `root`/data (not created: the facility must create it).
  // `mode` picks where statements run, as in that host: the window's on a
  // thread of their own, the headless server's on the calling thread. A new
  // file is made from `baseline` as the application makes it.
  SqlHarness(const std::filesystem::path& root, std::vector<Migration> migrations,
             quorvane::host::HostMode mode = quorvane::host::HostMode::Headless, std::string baseline = {});
  ~SqlHarness();

  // One call as the bridge makes it; waits for its reply.
  Reply call(const std::string& op, const json& args);
  Reply load() { return call("sql|load", {{"db", kAddress}}); }
  Reply select(const std::string& query, json values = json::array());
  Reply execute(const std::string& query, json values = json::array());

  // One call as the page `page`, waited for on the calling thread alone (for
  // callers on several threads at once).
  Reply call_as(const std::string& page, const std::string& op, const json& args);

  // Posts a call and returns at once; the reply lands in replies()[index].
  size_t post(const std::string& op, const json& args) { return post_as("main", op, args); }
  // The same, as the page `page` (the bridge names pages by number).
  size_t post_as(const std::string& page, const std::string& op, const json& args);
  size_t execute_as(const std::string& page, const std::string& query, json values = json::array());
  // The page goes away (reload, closed window, dropped socket).
  void close_page(const std::string& page);
  // Waits for every posted call; the replies in posting order and the order
  // in which they arrived.
  std::vector<Reply> wait_all(std::vector<size_t>* arrival = nullptr);

  // The data folder and database file of a harness rooted at `root`.
  static std::filesystem::path folder_for(const std::filesystem::path& root) {
    return root / "data" / "com.quorvane.desktop";
  }
  static std::filesystem::path file_for(const std::filesystem::path& root) { return folder_for(root) / "quorvane.db"; }
  std::filesystem::path folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / "quorvane.db"; }

  void reset();  // drops the facility (as at process exit)

 private:
  struct Pending;
  std::filesystem::path folder_;
  std::string baseline_;  // read by the facility for as long as it lives
  std::unique_ptr<quorvane::host::FacilityRegistry> registry_;
  std::shared_ptr<Pending> pending_;
  std::vector<std::function<void(const std::string&)>> page_observers_;
};

// The texts in migrations/ read from disk, version order.
std::vector<Migration> real_migrations();
// The first `count` of the compiled-in list.
std::vector<Migration> builtin_prefix(size_t count);

// Direct access to a database file, outside the facility.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file);
  ~RawDb();
  void exec(const std::string& sql);
  std::vector<std::vector<std::string>> rows(const std::string& sql);
  std::int64_t count(const std::string& sql);
  bool has_column(const std::string& table, const std::string& column);
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace sql_test
