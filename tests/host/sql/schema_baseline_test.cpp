// A new database made from the baseline: the objects, texts and rows the
// migrations make, and the migrations' own way wherever it does not apply.
#include "host/sql/schema_baseline.h"

#include "host/sql/migrator.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"
#include "sql_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sql_test {
namespace {

namespace fs = std::filesystem;
namespace db = quorvane::host::sql;
using Rows = std::vector<std::vector<std::string>>;

constexpr size_t kAll = 7;

// SQLite's datetime('now').
std::string sqlite_now() {
  sqlite3* conn = nullptr;
  sqlite3_open(":memory:", &conn);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(conn, "SELECT datetime('now')", -1, &stmt, nullptr);
  sqlite3_step(stmt);
  std::string out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(conn);
  return out;
}

// Everything a file holds: each object with its text, every row of every table
// (the text indexes' storage and AUTOINCREMENT's counters too, each row with
// its rowid and its values' types), and the bookkeeping without its times. A
// time of the test's own run (the file's making) shows only its form.
Rows contents(const fs::path& file, const std::string& since) {
  RawDb raw(file);
  auto value = [&](const std::string& column) {
    std::string form = column;
    for (char digit = '0'; digit <= '9'; ++digit) form = "replace(" + form + ", '" + digit + "', 'd')";
    return "CASE WHEN typeof(" + column + ") = 'text' AND (" + column + " BETWEEN " + since +
           " AND datetime('now') OR " + column + " = date('now')) THEN " + form + " ELSE quote(" + column + ") END";
  };
  Rows out = raw.rows("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
  for (const auto& table :
       raw.rows("SELECT name, wr FROM pragma_table_list WHERE schema = 'main' "
                "AND type IN ('table', 'shadow') AND name NOT IN ('schema_migrations', 'sqlite_schema') "
                "ORDER BY name")) {
    std::string values = table[1] == "1" ? "''" : "quote(rowid)";
    for (const auto& column : raw.rows("SELECT name FROM pragma_table_xinfo('" + table[0] + "') WHERE hidden = 0"))
      values += " || ',' || " + value("\"" + column[0] + "\"");
    Rows rows = raw.rows("SELECT " + values + " FROM \"" + table[0] + "\"");
    std::sort(rows.begin(), rows.end());
    out.push_back({"rows of " + table[0], std::to_string(rows.size())});
    out.insert(out.end(), rows.begin(), rows.end());
  }
  for (auto& row : raw.rows("SELECT version, description, success, hex(checksum) FROM schema_migrations ORDER BY 1"))
    out.push_back(row);
  return out;
}

// The first row in which two contents differ, or "" when they are the same.
std::string first_difference(const Rows& got, const Rows& expected) {
  auto join = [](const std::vector<std::string>& row) {
    std::string out;
    for (const auto& v : row) out += (out.empty() ? "" : " | ") + v;
    return out;
  };
  for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    const std::string a = i < got.size() ? join(got[i]) : "(nothing)";
    const std::string b = i < expected.size() ? join(expected[i]) : "(nothing)";
    if (a != b) return "row " + std::to_string(i) + ": " + a + "\n  instead of: " + b;
  }
  return "";
}

std::string baseline() { return db::write_schema_baseline(quorvane::host::builtin_migrations()); }

// A baseline whose image is not a database file any more.
std::string damaged_baseline() {
  std::string text = baseline();
  const size_t image = text.find("\n-- image\n");
  EXPECT_NE(image, std::string::npos);
  text.replace(image + 10, 16, std::string(16, 'x'));
  return text;
}

class SchemaBaseline : public ::testing::Test {
 protected:
  Rows contents(const fs::path& file) { return sql_test::contents(file, since); }
  // Times written since the test began are the files' own.
  const std::string since = "'" + sqlite_now() + "'";
  void SetUp() override {
    if (quorvane::host::builtin_migrations().size() < kAll)
      GTEST_SKIP() << "the migration texts are not all in migrations/ yet";
  }
  TempDir tmp;
};

TEST_F(SchemaBaseline, MakesTheFileTheMigrationsMake) {
  SqlHarness migrated(tmp.path() / "migrated", quorvane::host::builtin_migrations());
  // The one built, some time before: a time frozen in it shows.
  SqlHarness made(tmp.path() / "made", quorvane::host::builtin_migrations(), quorvane::host::HostMode::Headless,
                  std::string(quorvane::host::builtin_schema_baseline()));
  ASSERT_TRUE(migrated.load().ok);
  Reply r = made.load();
  ASSERT_TRUE(r.ok) << r.error;

  const Rows expected = contents(migrated.file());
  ASSERT_GT(expected.size(), 700u);
  EXPECT_EQ(first_difference(contents(made.file()), expected), "");
  RawDb raw(made.file());
  EXPECT_EQ(raw.rows("PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(raw.rows("PRAGMA foreign_key_check"), Rows{});
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM schema_migrations WHERE execution_time >= 0 AND installed_on IS NOT NULL"),
            static_cast<std::int64_t>(kAll));
  // Made in one run (the versions one by one each take a time of their own).
  EXPECT_EQ(raw.count("SELECT COUNT(DISTINCT execution_time) FROM schema_migrations"), 1);
  // The page's own commits flush again, as after versions applied one by one.
  EXPECT_EQ(made.select("PRAGMA synchronous").value, json::parse(R"([{"synchronous":2}])"));
}

TEST_F(SchemaBaseline, TheBuiltOneStandsForEveryVersion) {
  const auto versions = db::baseline_versions(quorvane::host::builtin_schema_baseline());
  ASSERT_EQ(versions.size(), kAll);
  EXPECT_EQ(versions.back().version, quorvane::host::builtin_migrations().back().version);
}

TEST_F(SchemaBaseline, AppliesOnlyToANewFileOfTheSameVersions) {
  auto edited = quorvane::host::builtin_migrations();
  edited[2].sql += "\n";
  struct Case {
    const char* name;
    std::vector<Migration> migrations;
    std::string file_holds;  // run before the baseline
    std::string baseline;
    size_t made;
  };
  const std::string text = baseline();
  const std::vector<Case> cases = {
      {"a new file", quorvane::host::builtin_migrations(), "", text, kAll},
      {"fewer versions than the baseline's", builtin_prefix(5), "", text, 0},
      {"another text of version 3", edited, "", text, 0},
      {"a file with a table of its own", quorvane::host::builtin_migrations(), "CREATE TABLE mine (x)", text, 0},
      {"a text that is no baseline", quorvane::host::builtin_migrations(), "", "CREATE TABLE users (x);", 0},
      {"a damaged image", quorvane::host::builtin_migrations(), "", damaged_baseline(), 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path file = tmp.path() / ("case" + std::to_string(i) + ".db");
    {
      db::Connection conn(file);
      db::run_script(conn, db::bookkeeping_table_sql());
      if (!c.file_holds.empty()) db::run_script(conn, c.file_holds);
      EXPECT_EQ(db::apply_schema_baseline(conn, c.migrations, c.baseline), c.made);
      EXPECT_FALSE(conn.in_transaction());
    }
    RawDb raw(file);
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM schema_migrations"), static_cast<std::int64_t>(c.made));
    if (c.made == 0)  // nothing of it is left
      EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_schema WHERE name NOT IN ('schema_migrations', "
                          "'sqlite_autoindex_schema_migrations_1', 'mine')"),
                0);
  }
}

TEST_F(SchemaBaseline, TheVersionsAreAppliedOneByOneWhereItDoesNotApply) {
  // A failing baseline leaves the opening to the versions' own texts.
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations(), quorvane::host::HostMode::Headless,
               damaged_baseline());
  Reply r = h.load();
  ASSERT_TRUE(r.ok) << r.error;
  TempDir other;
  SqlHarness migrated(other.path(), quorvane::host::builtin_migrations());
  ASSERT_TRUE(migrated.load().ok);
  EXPECT_EQ(first_difference(contents(h.file()), contents(migrated.file())), "");
}

TEST_F(SchemaBaseline, LaterVersionsFollowIt) {
  auto list = quorvane::host::builtin_migrations();
  const std::int64_t later = list.back().version + 1;
  list.push_back({later, "later",
                  "CREATE TABLE later_table (id INTEGER PRIMARY KEY);\n"
                  "ALTER TABLE users ADD COLUMN later_column TEXT;\n"});
  SqlHarness h(tmp.path(), list, quorvane::host::HostMode::Headless, baseline());
  Reply r = h.load();
  ASSERT_TRUE(r.ok) << r.error;
  RawDb raw(h.file());
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM schema_migrations WHERE success"), static_cast<std::int64_t>(kAll + 1));
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'later_table'"), 1);
  EXPECT_TRUE(raw.has_column("users", "later_column"));
}

}  // namespace
}  // namespace sql_test
