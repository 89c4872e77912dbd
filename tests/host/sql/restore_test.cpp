// Backups and restores through the SQL facility: what a restore refuses, what
// a crash at each step leaves, and other pages' writes around a restore.
#include "host/sql/restore_steps.h"
#include "sql_harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

namespace quorvane::host {
void PrintTo(HostMode mode, std::ostream* os) { *os << (mode == HostMode::Window ? "window" : "headless"); }
}  // namespace quorvane::host

namespace sql_test {
namespace {

namespace fs = std::filesystem;
using quorvane::host::HostMode;
using quorvane::host::sql::RestoreStep;

json path_args(const fs::path& path) { return {{"db", kAddress}, {"path", path.string()}}; }

void add_user(SqlHarness& h, const std::string& name) {
  auto r =
      h.execute("INSERT INTO users (id, username, password_hash, display_name, role) VALUES (?, ?, 'x', ?, 'admin')",
                {name, name, name});
  ASSERT_TRUE(r.ok) << r.error;
}

std::vector<std::string> usernames_in(const fs::path& file) {
  RawDb raw(file);
  std::vector<std::string> out;
  for (auto& row : raw.rows("SELECT username FROM users ORDER BY username")) out.push_back(row[0]);
  return out;
}

std::vector<std::string> usernames(SqlHarness& h) {
  auto r = h.select("SELECT username FROM users ORDER BY username");
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<std::string> out;
  for (const auto& row : r.value) out.push_back(row["username"].get<std::string>());
  return out;
}

// What a backup or restore left in the data folder beside the database and its log.
std::vector<std::string> leftovers(const fs::path& folder) {
  const std::set<std::string> live = {"quorvane.db", "quorvane.db-wal", "quorvane.db-shm", "backups"};
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (live.count(entry.path().filename().string()) == 0) out.push_back(entry.path().filename().string());
  return out;
}

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of the files in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The files a backup of `target` writes under its temporary name, with their companions.
std::vector<std::string> parts_of(const fs::path& target) {
  std::vector<std::string> out;
  const std::string prefix = target.filename().string() + ".";
  for (const auto& name : names_in(target.parent_path()))
    if (name.starts_with(prefix) && name.find(".part") != std::string::npos) out.push_back(name);
  return out;
}

std::vector<fs::path> archives(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder / "backups")) return out;
  for (const auto& entry : fs::directory_iterator(folder / "backups")) out.push_back(entry.path());
  return out;
}

// Replaces `from` by `to` in the stored text of the schema object `name`, as
// an editor of the file could; throws when the text does not hold `from`.
void rewrite_schema_text(const fs::path& file, const std::string& name, const std::string& from,
                         const std::string& to) {
  RawDb db(file);
  db.exec("PRAGMA writable_schema = ON");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db.get(), "UPDATE sqlite_schema SET sql = replace(sql, ?1, ?2) WHERE name = ?3 AND instr(sql, ?1)",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, from.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, to.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (sqlite3_changes(db.get()) != 1) throw std::runtime_error("the text of " + name + " does not hold " + from);
}

// A copy of `backup` whose statistics table sqlite_stat1, made by ANALYZE,
// has the definition `sql` instead of SQLite's own.
void with_statistics_defined_as(const fs::path& backup, const fs::path& file, const std::string& sql) {
  fs::copy_file(backup, file);
  RawDb(file).exec("ANALYZE");
  rewrite_schema_text(file, "sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)", sql);
}

// A table made under another name, then given `name` and the text `sql` in
// the schema (SQLite makes no table of its own name on request).
void add_table_named(const fs::path& file, const std::string& name, const std::string& made_as,
                     const std::string& sql) {
  RawDb db(file);
  db.exec(made_as);
  db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET name = '" + name + "', tbl_name = '" + name +
          "', sql = '" + sql + "' WHERE name = 'made_here'");
}

// A live database with the account "kept", backed up as `backup`, and then
// the account "later" added to the live one only.
class Restore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.load().ok);
    add_user(h, "kept");
    auto written = h.call("sql|backup", path_args(backup));
    ASSERT_TRUE(written.ok) << written.error;
    add_user(h, "later");
  }
  TempDir tmp;
  TempDir outside;
  fs::path backup = outside.path() / "saved.db";
  SqlHarness h{tmp.path(), real_migrations()};
};

TEST_F(Restore, BringsBackTheBackupAndKeepsTheReplacedDatabase) {
  EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"saved.db"});
  auto r = h.call("sql|restore", path_args(backup));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"kept"}));
  // The database it replaced is in the backups folder, whole.
  const fs::path previous = r.value["previous"].get<std::string>();
  EXPECT_EQ(previous.parent_path(), h.folder() / "backups");
  EXPECT_EQ(usernames_in(previous), (std::vector<std::string>{"kept", "later"}));
  EXPECT_EQ(leftovers(h.folder()), std::vector<std::string>{});
  add_user(h, "after");
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"after", "kept"}));
}

TEST_F(Restore, UpgradesABackupOfAnOlderVersionBeforeItIsSwappedIn) {
  TempDir older_root;
  {
    SqlHarness older(older_root.path(), builtin_prefix(5));
    ASSERT_TRUE(older.load().ok);
    add_user(older, "old");
  }
  auto r = h.call("sql|restore", path_args(SqlHarness::file_for(older_root.path())));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"old"}));
  auto versions = h.select("SELECT COUNT(*) AS n FROM schema_migrations");
  EXPECT_EQ(versions.value[0]["n"], static_cast<int>(real_migrations().size()));
}

// Each file is made from the good backup (or from nothing) and must be
// refused with the live database untouched and nothing left behind.
TEST_F(Restore, RefusesFilesThatAreNotThisApplicationsDatabase) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* refusal;  // a part of the text the page hears
  } cases[] = {
      {"a text file", [](const fs::path& p) { std::ofstream(p) << "id;name\n1;not a database\n"; },
       "the file is not a SQLite database"},
      {"another program's SQLite file",
       [](const fs::path& p) {
         std::ofstream{p};
         RawDb(p).exec("CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('bread');");
       },
       "the file is not a backup of this application"},
      {"another program's SQLite file whose CHECK calls a refused function",
       [](const fs::path& p) {
         std::ofstream{p};
         RawDb(p).exec(
             "CREATE TABLE recipes (name TEXT CHECK (name <> '')); INSERT INTO recipes VALUES ('bread'); PRAGMA "
             "writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE recipes (name TEXT CHECK "
             "(load_extension(''x'') IS NULL))' WHERE name = 'recipes';");
       },
       "the file is not a backup of this application"},
      {"a backup with a trigger named like SQLite's statistics",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES "
             "('trigger', 'sqlite_stat_x', 'notifications', 0, 'CREATE TRIGGER sqlite_stat_x AFTER INSERT ON "
             "notifications BEGIN UPDATE users SET role = ''admin''; END');");
       },
       "the file holds trigger \"sqlite_stat_x\", which this application does not make"},
      {"a backup with a view named like SQLite's statistics",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES "
             "('view', 'sqlite_stat_x', 'sqlite_stat_x', 0, 'CREATE VIEW sqlite_stat_x AS SELECT username, "
             "password_hash FROM users');");
       },
       "the file holds view \"sqlite_stat_x\", which this application does not make"},
      {"a backup with a trigger of its own",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "CREATE TRIGGER make_admin AFTER INSERT ON notifications BEGIN UPDATE users SET role = 'admin'; END;");
       },
       "the file holds trigger \"make_admin\", which this application does not make"},
      {"a backup with an index of its own",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec("CREATE INDEX idx_extra ON users(display_name);");
       },
       "the file holds index \"idx_extra\""},
      {"a backup with a full-text index of its own",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec("CREATE VIRTUAL TABLE notes_text USING fts5(body);");
       },
       "the file holds table \"notes_text\""},
      {"a backup whose text index trigger was replaced",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "DROP TRIGGER trg_orders_text_insert; CREATE TRIGGER trg_orders_text_insert AFTER INSERT ON orders "
             "BEGIN UPDATE users SET role = 'admin'; END;");
       },
       "the file's trigger \"trg_orders_text_insert\" differs from the one this application makes"},
      {"a backup whose view was replaced",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec("DROP VIEW permissions_unified_v; CREATE VIEW permissions_unified_v AS SELECT * FROM users;");
       },
       "the file's view \"permissions_unified_v\" differs from the one this application makes"},
      {"a backup with a table dropped",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec("PRAGMA foreign_keys = OFF; DROP TABLE user_invitations;");
       },
       "the file lacks table \"user_invitations\""},
      {"a backup whose trigger's comment runs on into the statement after it",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         rewrite_schema_text(p, "trg_documents_counts_insert", "again.\n", "again. ");
       },
       "the file's trigger \"trg_documents_counts_insert\" differs from the one this application makes"},
      {"a backup whose trigger's blank in a literal became a tab",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         rewrite_schema_text(p, "trg_receivable_moves_out", "|| ' ' ||", "|| '\t' ||");
       },
       "the file's trigger \"trg_receivable_moves_out\" differs from the one this application makes"},
      {"a backup whose statistics are a column SQLite computes",
       [this](const fs::path& p) {
         with_statistics_defined_as(backup, p, "CREATE TABLE sqlite_stat1(tbl,idx,s,stat AS (s || ''))");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup whose statistics are long texts SQLite computes",
       [this](const fs::path& p) {
         with_statistics_defined_as(backup, p,
                                    "CREATE TABLE sqlite_stat1(tbl,idx,s,stat AS (printf('%.*c', 100000, s)))");
       },
       "the file is not a backup of this application"},
      {"a backup whose statistics table has a column more",
       [this](const fs::path& p) {
         with_statistics_defined_as(backup, p, "CREATE TABLE sqlite_stat1(tbl,idx,stat,extra)");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup whose statistics table has a CHECK",
       [this](const fs::path& p) {
         with_statistics_defined_as(backup, p, "CREATE TABLE sqlite_stat1(tbl,idx,stat CHECK (length(stat) < 99))");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup whose statistics table has a DEFAULT calling a function",
       [this](const fs::path& p) {
         with_statistics_defined_as(backup, p, "CREATE TABLE sqlite_stat1(tbl,idx,stat DEFAULT (hex(zeroblob(9))))");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup whose statistics table is WITHOUT ROWID",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         add_table_named(p, "sqlite_stat1",
                         "CREATE TABLE made_here(tbl,idx,stat, PRIMARY KEY (tbl, idx)) WITHOUT ROWID",
                         "CREATE TABLE sqlite_stat1(tbl,idx,stat, PRIMARY KEY (tbl, idx)) WITHOUT ROWID");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup whose statistics table is a virtual table",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES "
             "('table', 'sqlite_stat1', 'sqlite_stat1', 0, 'CREATE VIRTUAL TABLE sqlite_stat1 USING fts5(tbl, idx, "
             "stat)');");
       },
       "the file's table \"sqlite_stat1\" differs from the one SQLite makes"},
      {"a backup with a view named like SQLite's statistics table",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES "
             "('view', 'sqlite_stat1', 'sqlite_stat1', 0, 'CREATE VIEW sqlite_stat1 AS SELECT username AS tbl, "
             "NULL AS idx, password_hash AS stat FROM users');");
       },
       "the file holds view \"sqlite_stat1\", which this application does not make"},
      {"a backup of another build's unreleased schema",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "UPDATE schema_migrations SET checksum = x'00' WHERE version = (SELECT MAX(version) FROM "
             "schema_migrations);");
       },
       "is not this build's"},
      {"a backup of a newer version",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec(
             "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
             "VALUES (9999, 'future', 1, x'00', 1);");
       },
       "the file comes from a newer version of this application"},
      {"a backup without an account",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         RawDb(p).exec("PRAGMA foreign_keys = OFF; DELETE FROM users;");
       },
       "the file holds no account"},
      {"a truncated backup",
       [this](const fs::path& p) {
         fs::copy_file(backup, p);
         fs::resize_file(p, fs::file_size(p) / 3);
       },
       "damaged"},
  };
  const auto before = usernames(h);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = outside.path() / (std::string(c.name) + ".db");
    c.make(file);
    auto r = h.call("sql|restore", path_args(file));
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
    // The refusal is ours alone: nothing of a file that is not ours ran.
    EXPECT_EQ(r.error.find("not authorized"), std::string::npos) << r.error;
    // Only a file SQLite cannot read is called damaged.
    if (std::string(c.refusal) != "damaged") EXPECT_EQ(r.error.find("damaged"), std::string::npos) << r.error;
    EXPECT_EQ(usernames(h), before);
    EXPECT_EQ(leftovers(h.folder()), std::vector<std::string>{});
    EXPECT_EQ(archives(h.folder()), std::vector<fs::path>{});
  }
  // Nothing of the refused files reached the live database, which still takes writes.
  auto triggers = h.select(
      "SELECT COUNT(*) AS n FROM sqlite_schema WHERE name IN ('make_admin', 'idx_extra', 'recipes', "
      "'sqlite_stat_x')");
  EXPECT_EQ(triggers.value[0]["n"], 0);
  add_user(h, "still-writable");
}

// Statistics as SQLite makes them are taken in and dropped, whatever they
// hold: SQLite would read them at every start.
TEST_F(Restore, DropsSqlitesStatisticsTablesFromTheRestoredFile) {
  RawDb(backup).exec("ANALYZE;");
  add_table_named(backup, "sqlite_stat4", "CREATE TABLE made_here(tbl,idx,neq,nlt,ndlt,sample)",
                  "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)");
  RawDb(backup).exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
      "INSERT INTO sqlite_stat4 SELECT 'users', 'other data', i, i, i, randomblob(16) FROM n;");
  ASSERT_EQ(RawDb(backup).count("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'"), 2);
  auto r = h.call("sql|restore", path_args(backup));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"kept"}));
  auto stats = h.select("SELECT COUNT(*) AS n FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'");
  EXPECT_EQ(stats.value[0]["n"], 0);
}

// The names of the contacts and the numbers of the orders that the text
// indexes find for `word`.
std::vector<std::string> found_by_text(SqlHarness& h, const std::string& word) {
  auto r = h.select(
      "SELECT company_name AS hit FROM contacts WHERE rowid IN (SELECT rowid FROM contacts_text WHERE contacts_text "
      "MATCH trigram_query(?1)) UNION ALL SELECT order_number FROM orders WHERE rowid IN (SELECT rowid FROM "
      "orders_text WHERE orders_text MATCH trigram_query(?1)) ORDER BY 1",
      {word});
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<std::string> out;
  for (const auto& row : r.value) out.push_back(row["hit"].get<std::string>());
  return out;
}

// Whatever the backup's text index storage holds, the restored file's
// indexes hold its rows, find them and take new ones.
TEST_F(Restore, GivesTheRestoredFileTextIndexesMadeFromItsRows) {
  for (const char* statement :
       {"INSERT INTO contacts (id, user_id, company_name) VALUES ('c1', 'kept', 'Acme Filaments')",
        "INSERT INTO orders (id, user_id, customer_name, order_number) VALUES ('o1', 'kept', 'Borg', 'ZAM-7781')"})
    ASSERT_TRUE(h.execute(statement).ok);
  const fs::path indexed = outside.path() / "indexed.db";
  ASSERT_TRUE(h.call("sql|backup", path_args(indexed)).ok);
  struct Case {
    const char* name;
    const char* damage;  // run on a copy of the backup, outside SQLite's defensive mode
  } cases[] = {
      {"an index format of another version",
       "UPDATE contacts_text_config SET v = 999; UPDATE orders_text_config SET v = 999;"},
      {"random blocks", "UPDATE contacts_text_data SET block = randomblob(length(block));"},
      {"cut blocks", "UPDATE contacts_text_data SET block = substr(block, 1, length(block) / 2);"},
      {"an index of no rows", "INSERT INTO contacts_text (contacts_text) VALUES ('delete-all');"},
      {"an index of other texts",
       "INSERT INTO orders_text (orders_text) VALUES ('delete-all'); INSERT INTO orders_text (rowid, customer_name, "
       "order_number, customer_contact) SELECT rowid, 'x', 'QQQ', 'x' FROM orders;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = outside.path() / (std::string(c.name) + ".db");
    fs::copy_file(indexed, file, fs::copy_options::overwrite_existing);
    RawDb(file).exec(c.damage);
    auto r = h.call("sql|restore", path_args(file));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(found_by_text(h, "Acme"), std::vector<std::string>{"Acme Filaments"});
    EXPECT_EQ(found_by_text(h, "ZAM-"), std::vector<std::string>{"ZAM-7781"});
    auto contact = h.execute("INSERT INTO contacts (id, user_id, company_name) VALUES ('c2', 'kept', 'Acme Tools')");
    EXPECT_TRUE(contact.ok) << contact.error;
    auto order =
        h.execute("INSERT INTO orders (id, user_id, customer_name, order_number) VALUES ('o2', 'kept', 'B', 'ZAM-2')");
    EXPECT_TRUE(order.ok) << order.error;
    EXPECT_EQ(found_by_text(h, "Acme"), (std::vector<std::string>{"Acme Filaments", "Acme Tools"}));
    EXPECT_EQ(found_by_text(h, "ZAM-"), (std::vector<std::string>{"ZAM-2", "ZAM-7781"}));
  }
}

// A named pipe would hold the restore (and every later backup and restore)
// until something wrote into it.
TEST_F(Restore, RefusesWhatIsNotARegularFileAtOnce) {
  const fs::path pipe = outside.path() / "pipe.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path folder = outside.path() / "folder.db";
  fs::create_directory(folder);
  for (const fs::path& file : {pipe, folder, fs::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    auto answer = std::async(std::launch::async, [&] { return h.call("sql|restore", path_args(file)); });
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // A writer that comes and goes lets a waiting open return, so the test can end.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the restore did not answer";
    }
    auto r = answer.get();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("the file is not a regular file"), std::string::npos) << r.error;
  }
  auto later = h.call("sql|backup", path_args(outside.path() / "later.db"));
  EXPECT_TRUE(later.ok) << later.error;
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"kept", "later"}));
  EXPECT_EQ(leftovers(h.folder()), std::vector<std::string>{});
}

// A file's own data can leave an AUTOINCREMENT counter at its largest number;
// SQLite then calls the disk full.
TEST_F(Restore, AnInsertIntoATableWhoseCounterIsUsedUpNamesTheCounter) {
  RawDb(backup).exec(
      "INSERT INTO default_permissions (id, module, role) VALUES (9223372036854775807, 'x', 'viewer'); "
      "DELETE FROM default_permissions WHERE module = 'x';");
  auto r = h.call("sql|restore", path_args(backup));
  ASSERT_TRUE(r.ok) << r.error;
  auto insert = h.execute("INSERT INTO default_permissions (module, role) VALUES ('y', 'viewer')");
  ASSERT_FALSE(insert.ok);
  EXPECT_NE(insert.error.find("the table \"default_permissions\" has no row numbers left"), std::string::npos)
      << insert.error;
  EXPECT_EQ(insert.error.find("disk is full"), std::string::npos) << insert.error;
}

TEST_F(Restore, AcceptsTheNotesTableTheInterfaceMakesItself) {
  const auto runtime = quorvane::host::builtin_runtime_objects();
  ASSERT_EQ(runtime.size(), 1u);
  RawDb(backup).exec(runtime[0]);
  fs::copy_file(backup, outside.path() / "altered.db");
  RawDb(outside.path() / "altered.db").exec("ALTER TABLE notes ADD COLUMN secret TEXT;");
  auto r = h.call("sql|restore", path_args(backup));
  ASSERT_TRUE(r.ok) << r.error;
  auto altered = h.call("sql|restore", path_args(outside.path() / "altered.db"));
  EXPECT_NE(altered.error.find("the file's table \"notes\" differs"), std::string::npos) << altered.error;
}

TEST_F(Restore, ABackupNeverReplacesTheDatabaseItself) {
  for (const char* name : {"quorvane.db", "quorvane.db-wal"}) {
    auto r = h.call("sql|backup", path_args(h.folder() / name));
    EXPECT_EQ(r.error, "a backup cannot replace the database itself") << name;
  }
  auto r = h.call("sql|restore", path_args(h.file()));
  EXPECT_EQ(r.error, "the database cannot be restored from itself");
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"kept", "later"}));
}

// Backups asked for as new files (the backups folder, no dialog) never land on
// one another: two pages backing up at once get a file each.
TEST_F(Restore, BackupsAtOnceEachGetAFileOfTheirOwn) {
  const fs::path wanted = outside.path() / "quorvane_backup_2026-12-17.db";
  auto backup_as = [&](const char* page) {
    json args = path_args(wanted);
    args["fresh"] = true;
    return h.call_as(page, "sql|backup", args);
  };
  auto first = std::async(std::launch::async, backup_as, "1");
  auto second = std::async(std::launch::async, backup_as, "2");
  const Reply a = first.get(), b = second.get();
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(b.ok) << b.error;
  std::set<std::string> written = {a.value["path"].get<std::string>(), b.value["path"].get<std::string>()};
  EXPECT_EQ(written,
            (std::set<std::string>{wanted.string(), (outside.path() / "quorvane_backup_2026-12-17_2.db").string()}));
  for (const auto& path : written) EXPECT_EQ(usernames_in(path), (std::vector<std::string>{"kept", "later"}));
  const Reply third = backup_as("1");
  ASSERT_TRUE(third.ok) << third.error;
  EXPECT_EQ(third.value["path"], (outside.path() / "quorvane_backup_2026-12-17_3.db").string());
  EXPECT_EQ(names_in(outside.path()),
            (std::vector<std::string>{"quorvane_backup_2026-12-17.db", "quorvane_backup_2026-12-17_2.db",
                                      "quorvane_backup_2026-12-17_3.db", "saved.db"}));
}

// The threads of this process (backups and restores end theirs just after
// they answer).
int thread_count() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// Forks once this process is down to its one thread, so that the child
// inherits no lock another thread held.
pid_t fork_alone() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (thread_count() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (thread_count() != 1) return -1;
  return fork();
}

// A restore (or a backup) in a child process killed at one step; the next
// start must find the old database or the checked new one, and no leftovers.
struct KillCase {
  RestoreStep step;
  const char* name;
  bool new_database;  // which database the next start must find
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledRestore : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledRestore, TheNextStartFindsTheOldDatabaseOrTheCheckedNewOne) {
  TempDir tmp, outside;
  const fs::path backup = outside.path() / "saved.db";
  {
    SqlHarness h(tmp.path(), real_migrations());
    ASSERT_TRUE(h.load().ok);
    add_user(h, "kept");
    ASSERT_TRUE(h.call("sql|backup", path_args(backup)).ok);
    add_user(h, "later");
  }
  const pid_t child = fork_alone();
  ASSERT_GE(child, 0);
  if (child == 0) {
    quorvane::host::sql::set_restore_step_hook([step = GetParam().step](RestoreStep reached) {
      if (reached == step) ::kill(::getpid(), SIGKILL);
    });
    SqlHarness h(tmp.path(), real_migrations());
    h.load();
    h.call("sql|restore", path_args(backup));
    _exit(0);  // the step was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at its step";

  SqlHarness h(tmp.path(), real_migrations());
  ASSERT_TRUE(h.load().ok);
  const std::vector<std::string> old_db = {"kept", "later"}, new_db = {"kept"};
  EXPECT_EQ(usernames(h), GetParam().new_database ? new_db : old_db);
  EXPECT_EQ(leftovers(h.folder()), std::vector<std::string>{});
  auto check = h.select("PRAGMA integrity_check");
  EXPECT_EQ(check.value[0]["integrity_check"], "ok");
  // A finished swap kept the old database in the backups folder.
  auto kept = archives(h.folder());
  if (GetParam().new_database) {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(usernames_in(kept[0]), old_db);
  } else {
    EXPECT_EQ(kept, std::vector<fs::path>{});
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, KilledRestore,
                         ::testing::Values(KillCase{RestoreStep::Copying, "WhileCopying", false},
                                           KillCase{RestoreStep::Copied, "BeforeTheCheck", false},
                                           KillCase{RestoreStep::Checked, "AfterTheCopyWasChecked", true},
                                           KillCase{RestoreStep::SetAside, "BetweenTheRenames", true},
                                           KillCase{RestoreStep::Swapped, "BeforeTheOldOneIsArchived", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup of `target` in a child process killed once its copy is written
// under the temporary name; true when the child ended at that step.
bool backup_killed_once_written(const fs::path& root, const fs::path& target) {
  const pid_t child = fork_alone();
  if (child < 0) return false;
  if (child == 0) {
    quorvane::host::sql::set_restore_step_hook([](RestoreStep reached) {
      if (reached == RestoreStep::BackupWritten) ::kill(::getpid(), SIGKILL);
    });
    SqlHarness h(root, real_migrations());
    h.load();
    h.call("sql|backup", path_args(target));
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

TEST(KilledBackup, LeavesNoFileUnderTheChosenName) {
  TempDir tmp, outside;
  const fs::path target = outside.path() / "chosen.db";
  {
    SqlHarness h(tmp.path(), real_migrations());
    ASSERT_TRUE(h.load().ok);
    add_user(h, "kept");
  }
  ASSERT_TRUE(backup_killed_once_written(tmp.path(), target)) << "the child was not killed at its step";
  EXPECT_FALSE(fs::exists(target));
  // The next backup to the same name replaces what the killed one left.
  SqlHarness h(tmp.path(), real_migrations());
  ASSERT_TRUE(h.load().ok);
  auto r = h.call("sql|backup", path_args(target));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(usernames_in(target), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"chosen.db"});
}

// The temporary file is the backup's own: files of the user's beside the chosen name, under
// the names a temporary file might have, stay as they were.
TEST_F(Restore, ABackupLeavesTheUsersFilesBesideTheChosenNameAlone) {
  const std::vector<std::string> users = {"farm.db.part", "farm.db.part-journal", "farm.db.part-wal"};
  for (const auto& name : users) std::ofstream(outside.path() / name) << "the user's own " << name;
  auto written = h.call("sql|backup", path_args(outside.path() / "farm.db"));
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(usernames_in(outside.path() / "farm.db"), (std::vector<std::string>{"kept", "later"}));
  for (const auto& name : users) EXPECT_EQ(text_of(outside.path() / name), "the user's own " + name);
  EXPECT_EQ(names_in(outside.path()), (std::vector<std::string>{"farm.db", "farm.db.part", "farm.db.part-journal",
                                                                "farm.db.part-wal", "saved.db"}));
}

// A child process backing up `target` that stops once its copy is written
// (its temporary file and the record of it in place) until released; killed
// and reaped if the test ends first.
class HeldBackup {
 public:
  HeldBackup(const fs::path& root, const fs::path& target) {
    int written[2], release[2];
    if (::pipe(written) != 0 || ::pipe(release) != 0) return;
    child_ = fork_alone();
    if (child_ == 0) {
      ::close(written[0]);
      ::close(release[1]);
      quorvane::host::sql::set_restore_step_hook([&](RestoreStep reached) {
        if (reached != RestoreStep::BackupWritten) return;
        char byte = 1, answer = 0;
        if (::write(written[1], &byte, 1) != 1) _exit(3);
        (void)!::read(release[0], &answer, 1);  // returns when the test closes its end
      });
      SqlHarness h(root, real_migrations());
      _exit(h.load().ok && h.call("sql|backup", path_args(target)).ok ? 0 : 1);
    }
    ::close(written[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    reached_ = child_ > 0 && ::read(written[0], &byte, 1) == 1;
    ::close(written[0]);
  }
  ~HeldBackup() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    finish();
  }
  bool reached() const { return reached_; }
  // Lets the backup go on; its exit status.
  int finish() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_) child_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool reached_ = false;
};

// The start after a killed backup removes the temporary file it left, and
// only that: a user's files of the same kind, the file of a backup still
// running and the live database stay.
TEST(KilledBackup, TheNextStartRemovesOnlyWhatItLeft) {
  TempDir tmp, outside;
  const fs::path folder = SqlHarness::folder_for(tmp.path());
  {
    SqlHarness h(tmp.path(), real_migrations());
    ASSERT_TRUE(h.load().ok);
    add_user(h, "kept");
  }
  const fs::path users_part = outside.path() / "notes.db.part";
  const fs::path users_in_backups = folder / "backups" / "mine.db.part";
  fs::create_directories(folder / "backups");
  for (const auto& file : {users_part, users_in_backups}) std::ofstream(file) << "the user's own";

  HeldBackup running(tmp.path(), outside.path() / "running.db");
  ASSERT_TRUE(running.reached());
  const fs::path killed = outside.path() / "killed.db";
  ASSERT_TRUE(backup_killed_once_written(tmp.path(), killed)) << "the child was not killed at its step";
  ASSERT_FALSE(parts_of(killed).empty());
  const auto running_parts = parts_of(outside.path() / "running.db");
  ASSERT_FALSE(running_parts.empty());

  SqlHarness h(tmp.path(), real_migrations());
  ASSERT_TRUE(h.load().ok);
  EXPECT_EQ(parts_of(killed), std::vector<std::string>{});
  EXPECT_EQ(parts_of(outside.path() / "running.db"), running_parts) << "a running backup's file was removed";
  EXPECT_EQ(text_of(users_part), "the user's own");
  EXPECT_EQ(text_of(users_in_backups), "the user's own");
  EXPECT_EQ(usernames(h), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(leftovers(folder).size(), 1u) << "only the running backup's record is left";

  EXPECT_EQ(running.finish(), 0);
  EXPECT_EQ(usernames_in(outside.path() / "running.db"), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(parts_of(outside.path() / "running.db"), std::vector<std::string>{});
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
}

// Another page writes one row after another while this page restores; every
// row that page was told is written must be found afterwards: in the live
// database when it was answered after the restore, else in the database the
// restore set aside (a refused restore sets nothing aside).
class RestoreDuringWrites : public ::testing::TestWithParam<HostMode> {};

TEST_P(RestoreDuringWrites, EveryAcknowledgedRowIsKept) {
  for (bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "a refused restore" : "a restore that succeeds");
    TempDir tmp, outside;
    const fs::path backup = outside.path() / "saved.db";
    SqlHarness h(tmp.path(), real_migrations(), GetParam());
    ASSERT_TRUE(h.load().ok);
    add_user(h, "kept");
    ASSERT_TRUE(h.call("sql|backup", path_args(backup)).ok);
    if (refused) RawDb(backup).exec("CREATE TRIGGER intruder AFTER INSERT ON users BEGIN SELECT 1; END;");

    std::atomic<bool> restore_answered{false}, stop{false};
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> acknowledged;  // id, answered after the restore
    auto count = [&] {
      std::lock_guard lock(mutex);
      return acknowledged.size();
    };
    std::thread writer([&] {
      for (int i = 0; !stop; ++i) {
        const std::string id = "row-" + std::to_string(i);
        const bool after = restore_answered;
        auto r =
            h.call_as("2", "sql|execute",
                      {{"db", kAddress},
                       {"query", "INSERT INTO users (id, username, password_hash, role) VALUES (?, ?, 'x', 'viewer')"},
                       {"values", {id, id}}});
        std::lock_guard lock(mutex);
        if (r.ok) acknowledged.emplace_back(id, after);
      }
    });
    // The restore starts once writes are flowing, and writes go on after it.
    while (count() < 20) std::this_thread::yield();
    auto r = h.call_as("1", "sql|restore", path_args(backup));
    restore_answered = true;
    const size_t at_restore = count();
    while (count() < at_restore + 20) std::this_thread::yield();
    stop = true;
    writer.join();
    EXPECT_EQ(r.ok, !refused) << r.error;

    std::set<std::string> live, previous;
    for (const auto& name : usernames(h)) live.insert(name);
    if (!refused) {
      for (const auto& name : usernames_in(r.value["previous"].get<std::string>())) previous.insert(name);
    }
    size_t missing = 0;
    for (const auto& [id, after] : acknowledged) {
      const bool found = live.count(id) != 0 || (!after && previous.count(id) != 0);
      if (!found) ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged rows";
    if (refused) EXPECT_EQ(live.size(), acknowledged.size() + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, RestoreDuringWrites, ::testing::Values(HostMode::Headless, HostMode::Window),
                         [](const auto& info) { return info.param == HostMode::Headless ? "Headless" : "Window"; });

}  // namespace
}  // namespace sql_test
