// Connection settings and what the page may not reach through SQL.
#include "host/sql/sql_database.h"
#include "host/sql/sql_error.h"
#include "sql_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sql_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and database. A failed ASSERT in SetUp skips the test body, so no
// test runs against a database that did not load.
class Safety : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.load().ok); }
  TempDir tmp;
  // Must stay declared after tmp: members are built in order and destroyed in reverse, so the
  // folder exists before the harness takes its path and outlives it.
  SqlHarness h{tmp.path(), {{1, "base", "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER);"}}};
};

// Reads both settings through the SQL interface first, then proves their effect with a trigger and
// a cascade, since the behaviour is what callers depend on.
TEST_F(Safety, ForeignKeysOnAndRecursiveTriggersOff) {
  EXPECT_EQ(h.select("PRAGMA foreign_keys").value[0]["foreign_keys"], 1);
  EXPECT_EQ(h.select("PRAGMA recursive_triggers").value[0]["recursive_triggers"], 0);

  // An updated_at-style trigger that updates its own row fires once.
  ASSERT_TRUE(h.execute("CREATE TABLE fired (at INTEGER);"
                        "CREATE TRIGGER t_touch AFTER UPDATE ON t BEGIN "
                        "UPDATE t SET n = n + 1 WHERE id = NEW.id; INSERT INTO fired VALUES (1); END;"
                        "INSERT INTO t (id, n) VALUES (1, 0);")
                  .ok);
  // The statement sets n to 10, then the trigger adds 1, giving 11 and one row in fired. With
  // recursive triggers on, the trigger's own UPDATE would fire it again and again until SQLite's
  // depth limit failed the statement.
  ASSERT_TRUE(h.execute("UPDATE t SET n = 10 WHERE id = 1").ok);
  EXPECT_EQ(h.select("SELECT n FROM t").value[0]["n"], 11);
  EXPECT_EQ(h.select("SELECT COUNT(*) AS c FROM fired").value[0]["c"], 1);

  // Cascades need enforcement on the connection itself.
  ASSERT_TRUE(h.execute("CREATE TABLE p (id TEXT PRIMARY KEY);"
                        "CREATE TABLE c (p TEXT REFERENCES p(id) ON DELETE CASCADE);"
                        "INSERT INTO p VALUES ('a'); INSERT INTO c VALUES ('a');"
                        "DELETE FROM p;")
                  .ok);
  // With enforcement off, the DELETE would still succeed but leave the child row behind, and this
  // count would be 1.
  EXPECT_EQ(h.select("SELECT COUNT(*) AS c FROM c").value[0]["c"], 0);
}

// The cases vary letter case, put a comment and a newline between VACUUM and INTO, and pass the
// file name both as a literal and as a bound value, so a refusal that matched only one spelling
// would fail here.
TEST_F(Safety, OtherFilesAreOutOfReach) {
  const fs::path outside = tmp.path() / "outside.db";
  struct Case {
    std::string sql;
    // Values for the ? placeholders, in order; a braced single string becomes a one-element array.
    json values;
    const char* error;
  } cases[] = {
      {"ATTACH DATABASE '" + outside.string() + "' AS other", json::array(),
       "error returned from database: (code: 23) ATTACH is refused: the database may not open other files"},
      {"attach ? as other",
       {outside.string()},
       "error returned from database: (code: 23) ATTACH is refused: the database may not open other files"},
      {"ATTACH ':memory:' AS mem", json::array(),
       "error returned from database: (code: 23) ATTACH is refused: the database may not open other files"},
      {"VACUUM INTO '" + outside.string() + "'", json::array(),
       "error returned from database: (code: 23) VACUUM INTO is refused: the database may not write other files"},
      {"vacuum /* c */ main\n into ?",
       {outside.string()},
       "error returned from database: (code: 23) VACUUM INTO is refused: the database may not write other files"},
      {"SELECT load_extension('/usr/lib/nothing.so')", json::array(),
       "error returned from database: (code: 23) loading extensions is refused"},
  };
  for (const auto& c : cases) {
    // Each statement goes through both operations, because a refusal that held on only one would
    // leave the other as a way in.
    for (const char* op : {"sql|execute", "sql|select"}) {
      Reply r = h.call(op, {{"db", kAddress}, {"query", c.sql}, {"values", c.values}});
      EXPECT_EQ(r.error, c.error) << op << " " << c.sql;
    }
  }
  // An error reply alone does not prove that nothing was written, so the disk is checked as well.
  EXPECT_FALSE(fs::exists(outside));
  // The connection still works, and a plain VACUUM of its own file is fine.
  EXPECT_TRUE(h.execute("VACUUM").ok);
  EXPECT_TRUE(h.execute("INSERT INTO t (n) VALUES (1)").ok);
}

// Setting writable_schema is refused, and so is merely reading it, whereas journal_mode may be
// read but not changed. The tokenizer function is refused with one argument or two, in either
// letter case, and nested inside another call.
TEST_F(Safety, SchemaStorageAndNativePointersAreOutOfReach) {
  const std::string pragma =
      "error returned from database: (code: 23) this PRAGMA is refused: it changes how or where the "
      "database is stored";
  const std::string tokenizer =
      "error returned from database: (code: 23) fts3_tokenizer() is refused: it reads and replaces "
      "native pointers";
  // Eight bytes, the width of a 64-bit pointer, matching the x'4141414141414141' literal below so
  // that the bound and literal forms carry the same data.
  const json pointer = json::binary({0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41});
  struct Case {
    std::string sql;
    json values;
    std::string error;
  } cases[] = {
      {"PRAGMA writable_schema = ON", json::array(), pragma},
      {"pragma main.WRITABLE_SCHEMA=1", json::array(), pragma},
      {"PRAGMA writable_schema", json::array(), pragma},
      {"PRAGMA temp_store_directory = '" + tmp.path().string() + "'", json::array(), pragma},
      {"PRAGMA data_store_directory = '/tmp'", json::array(), pragma},
      {"PRAGMA journal_mode = DELETE", json::array(), pragma},
      {"PRAGMA journal_mode = OFF", json::array(), pragma},
      {"PRAGMA schema_version = 1", json::array(), pragma},
      {"PRAGMA trusted_schema = ON", json::array(), pragma},
      {"SELECT fts3_tokenizer('simple')", json::array(), tokenizer},
      {"SELECT fts3_tokenizer('simple', x'4141414141414141')", json::array(), tokenizer},
      {"SELECT fts3_tokenizer(?, ?)", {"simple", pointer}, tokenizer},
      {"SELECT hex(FTS3_TOKENIZER(?))", {"porter"}, tokenizer},
  };
  for (const auto& c : cases) {
    for (const char* op : {"sql|execute", "sql|select"}) {
      Reply r = h.call(op, {{"db", kAddress}, {"query", c.sql}, {"values", c.values}});
      EXPECT_EQ(r.error, c.error) << op << " " << c.sql;
    }
  }
  // Even without the pragma, the schema's records cannot be edited.
  Reply edit = h.execute("UPDATE sqlite_master SET sql = 'garbage' WHERE name = 't'");
  // Only the failure is checked, not its text, unlike the refusals above.
  EXPECT_FALSE(edit.ok);
  // What the page and the backups use still works.
  EXPECT_TRUE(h.execute("PRAGMA foreign_keys = ON").ok);
  // Also shows that the refused DELETE and OFF changes had no effect.
  EXPECT_EQ(h.select("PRAGMA journal_mode").value[0]["journal_mode"], "wal");
  EXPECT_TRUE(h.select("PRAGMA wal_checkpoint(TRUNCATE)").ok);
  EXPECT_TRUE(h.execute("INSERT INTO t (n) VALUES (7)").ok);

  // The file still loads in a fresh process and reads back whole.
  h.reset();
  // Opened only after the reset, so the checks below read the file through a separate connection
  // instead of the harness's.
  RawDb raw(h.file());
  EXPECT_EQ(raw.rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
  // Finds the row inserted just before the reset, so the write reached the file.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM t WHERE n = 7"), 1);
  // WAL mode is recorded in the database file, so a new connection reports it without setting it.
  EXPECT_EQ(raw.rows("PRAGMA journal_mode"), (std::vector<std::vector<std::string>>{{"wal"}}));
}

// The accepted form is the sqlite: prefix plus a bare name, which is joined to the folder. The
// rejected ones cover a missing or different scheme, an empty name, parent and absolute paths, a
// subfolder, an in-memory database and a query suffix.
TEST(DatabaseAddress, OnlyAPlainFileNameInTheDataFolder) {
  const fs::path folder = "/data/com.quorvane.desktop";
  EXPECT_EQ(quorvane::host::sql::database_path("sqlite:quorvane.db", folder), folder / "quorvane.db");
  for (const char* bad : {"quorvane.db", "sqlite:", "sqlite:../quorvane.db", "sqlite:/tmp/x.db", "sqlite::memory:",
                          "sqlite:a/b.db", "sqlite:x.db?mode=ro", "sqlite:..", "postgres://localhost/db"}) {
    EXPECT_THROW(quorvane::host::sql::database_path(bad, folder), quorvane::host::sql::SqlError) << bad;
  }
  // Joining a name to an empty path gives a relative path, which would resolve against the working
  // directory, so an empty folder has to throw.
  EXPECT_THROW(quorvane::host::sql::database_path("sqlite:quorvane.db", ""), quorvane::host::sql::SqlError);
}

// Uses a plain TEST because the Safety fixture requires the load to succeed.
TEST(LoadFailures, FolderThatCannotBeCreatedFailsTheLoad) {
  TempDir tmp;
  // The temporary stream closes at the end of this statement, so the blocking file is in place
  // before the harness is built.
  std::ofstream(tmp.path() / "data") << "a file where the folder should be";
  SqlHarness h(tmp.path(), {{1, "base", "CREATE TABLE t (x);"}});
  Reply r = h.load();
  ASSERT_FALSE(r.ok);
  // rfind with position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(r.error.rfind("cannot create the data folder ", 0), 0u) << r.error;
  // After the failed load, a query reports that the database is not loaded instead of running
  // against a partly opened one.
  EXPECT_EQ(h.select("SELECT 1").error, "database sqlite:quorvane.db is not loaded");
}

}  // namespace
}  // namespace sql_test
