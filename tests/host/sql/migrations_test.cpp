// Opening a database: bookkeeping, checksums, the failure texts and one
// transaction per version.
#include "sql_harness.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace sql_test {
namespace {

// Number of versions a fully migrated file records. SetUp skips the tests below this size, and
// several compare row counts with it, so a new migration means raising it and also moving the
// extra row 8 used further down to the next unused version.
constexpr size_t kAll = 7;

// Gives the digest in upper case because SQLite's hex() does, so the result compares directly with
// the checksum column as bookkeeping() reads it.
std::string sha384_hex(const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), out, &len, EVP_sha384(), nullptr);
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned i = 0; i < len; ++i) {
    // High half of the byte first: 0xA7 appends 'A', then '7'.
    hex += digits[out[i] >> 4];
    hex += digits[out[i] & 15];
  }
  return hex;
}

// Each test gets a temporary folder of its own, and a skip in SetUp keeps the test body from
// running. Tests move between program versions by opening that folder with lists of different
// lengths or contents.
class Migrations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (quorvane::host::builtin_migrations().size() < kAll)
      GTEST_SKIP() << "the migration texts are not all in migrations/ yet";
  }
  // Reads the table over a separate raw connection, so it also works after a failed load, when the
  // harness refuses statements. Ordering by version lets callers match row i with entry i of the
  // migration list.
  std::vector<std::vector<std::string>> bookkeeping(const std::filesystem::path& file) {
    RawDb raw(file);
    return raw.rows(
        "SELECT version, description, installed_on, success, hex(checksum), execution_time "
        "FROM schema_migrations ORDER BY version");
  }
  TempDir tmp;
};

TEST_F(Migrations, NewInstallationCreatesFolderFileAndAppliesEveryVersion) {
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  // Makes sure the folder found after the load was created by the load itself.
  ASSERT_FALSE(std::filesystem::exists(h.folder()));
  Reply r = h.load();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, kAddress);
  ASSERT_TRUE(std::filesystem::exists(h.file()));

  const auto list = quorvane::host::builtin_migrations();
  const auto rows = bookkeeping(h.file());
  ASSERT_EQ(rows.size(), list.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("version " + rows[i][0]);
    EXPECT_EQ(rows[i][0], std::to_string(list[i].version));
    EXPECT_EQ(rows[i][1], list[i].description);
    // The raw reader returns every value as text and shows NULL as "<null>".
    EXPECT_NE(rows[i][2], "<null>");
    EXPECT_EQ(rows[i][3], "1");
    EXPECT_EQ(rows[i][4], sha384_hex(list[i].sql));
    EXPECT_EQ(rows[i][4].size(), 96u);  // 48 bytes
    EXPECT_GE(std::stoll(rows[i][5]), 0);
  }

  RawDb raw(h.file());
  // "notnull" is 0 for version although it is the primary key: SQLite does not imply NOT NULL for
  // a key that is not declared INTEGER PRIMARY KEY.
  EXPECT_EQ(raw.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                     "pragma_table_info('schema_migrations') ORDER BY cid"),
            (std::vector<std::vector<std::string>>{{"version", "BIGINT", "0", "<null>", "1"},
                                                   {"description", "TEXT", "1", "<null>", "0"},
                                                   {"installed_on", "TIMESTAMP", "1", "CURRENT_TIMESTAMP", "0"},
                                                   {"success", "BOOLEAN", "1", "<null>", "0"},
                                                   {"checksum", "BLOB", "1", "<null>", "0"},
                                                   {"execution_time", "BIGINT", "1", "<null>", "0"}}));
  // hex() gives the same digits for a text and a blob holding the same bytes, so the comparison
  // above cannot tell the storage type; this query can.
  EXPECT_EQ(raw.count("SELECT typeof(checksum) = 'blob' AND length(checksum) = 48 FROM "
                      "schema_migrations WHERE version = 1"),
            1);

  // The versions were committed without a flush each; the page's own commits flush again.
  Reply sync = h.select("PRAGMA synchronous");
  ASSERT_TRUE(sync.ok) << sync.error;
  // 2 is SQLite's FULL. The setting belongs to a connection, so it is asked through the harness
  // and not through the raw connection.
  EXPECT_EQ(sync.value, json::parse(R"([{"synchronous":2}])"));
}

// The compared rows include installed_on and execution_time, so a version that was run and
// recorded again would show even if its outcome were identical. The sqlite_master comparison
// covers tables, indexes and triggers.
TEST_F(Migrations, SecondStartChangesNothing) {
  std::vector<std::vector<std::string>> before, schema_before;
  {
    SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
    ASSERT_TRUE(h.load().ok);
    before = bookkeeping(h.file());
    schema_before = RawDb(h.file()).rows("SELECT type, name, sql FROM sqlite_master ORDER BY 1, 2");
  }
  SqlHarness again(tmp.path(), quorvane::host::builtin_migrations());
  Reply r = again.load();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(bookkeeping(again.file()), before);
  EXPECT_EQ(RawDb(again.file()).rows("SELECT type, name, sql FROM sqlite_master ORDER BY 1, 2"), schema_before);
}

TEST_F(Migrations, ChangedByteInVersion3FailsAndAppliesNothingAfterIt) {
  {
    // Stops at version 3 so that version 4 is still pending when the edited list is opened;
    // otherwise nothing would be left for the failed check to hold back.
    SqlHarness h(tmp.path(), builtin_prefix(3));
    ASSERT_TRUE(h.load().ok);
  }
  auto edited = quorvane::host::builtin_migrations();
  // Index 2 is version 3. Flipping the lowest bit of the middle byte keeps the length, so only the
  // content can give the change away.
  edited[2].sql[edited[2].sql.size() / 2] ^= 0x01;
  SqlHarness h(tmp.path(), edited);
  Reply r = h.load();
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, "migration 3 was previously applied but has been modified");
  EXPECT_EQ(bookkeeping(h.file()).size(), 3u);
  RawDb raw(h.file());
  EXPECT_FALSE(raw.has_column("power_management", "per_printer_peak_w"));  // a column of version 4
  // The facility stays unloaded: statements are refused.
  EXPECT_FALSE(h.select("SELECT 1").ok);
}

// In the first case the file holds versions 1 to 7 and the program carries 1 to 5: both 6 and 7
// are unknown, and the lowest is named. In the second the program carries all seven and an eighth
// row is added by hand.
TEST_F(Migrations, RecordedVersionTheProgramDoesNotCarryFails) {
  struct Case {
    size_t carried;
    std::int64_t extra_row;  // 0: none
    const char* error;
  } cases[] = {
      {5, 0, "migration 6 was previously applied but is missing in the resolved migrations"},
      {7, 8, "migration 8 was previously applied but is missing in the resolved migrations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // A folder per case, since the second case must not find the first one's file.
    TempDir dir;
    {
      SqlHarness h(dir.path(), quorvane::host::builtin_migrations());
      ASSERT_TRUE(h.load().ok);
    }
    if (c.extra_row)
      RawDb(SqlHarness::file_for(dir.path()))
          .exec(
              "INSERT INTO schema_migrations (version, description, success, checksum, "
              "execution_time) VALUES (" +
              std::to_string(c.extra_row) + ", 'from_a_newer_build', 1, zeroblob(48), 5)");
    SqlHarness h(dir.path(), builtin_prefix(c.carried));
    Reply r = h.load();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

// Two rows are marked as unfinished and the error names the lower. The row count staying at 3
// shows that the pending versions were not applied past the mark.
TEST_F(Migrations, PartiallyAppliedVersionFails) {
  {
    SqlHarness h(tmp.path(), builtin_prefix(3));
    ASSERT_TRUE(h.load().ok);
    RawDb(h.file()).exec("UPDATE schema_migrations SET success = 0 WHERE version IN (2, 3)");
  }
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  Reply r = h.load();
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, "migration 2 is partially applied; fix and remove row from `schema_migrations` table");
  EXPECT_EQ(bookkeeping(h.file()).size(), 3u);
}

TEST_F(Migrations, FailingStatementInVersion4LeavesNothingAndIsRetried) {
  auto broken = builtin_prefix(4);
  // Appended at the end, so the statements of version 4 have already run when this one fails, and
  // the missing columns below prove they were rolled back.
  broken[3].sql += "\nINSERT INTO no_such_table VALUES (1);\n";
  {
    SqlHarness h(tmp.path(), broken);
    Reply r = h.load();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              "while executing migration 4: error returned from database: (code: 1) no such "
              "table: no_such_table");
    const auto rows = bookkeeping(h.file());
    // No row for version 4 is left, not even one with success = 0, which would make the next load
    // stop with the "partially applied" error.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back()[0], "3");
    RawDb raw(h.file());
    EXPECT_TRUE(raw.has_column("filaments", "fx_rate"));  // version 3 stays
    EXPECT_FALSE(raw.has_column("power_management", "per_printer_peak_w"));
    EXPECT_FALSE(raw.has_column("dynamic_pricing_config", "high_utilization_threshold"));
    EXPECT_FALSE(raw.has_column("scoring_config", "vip_discount_pct"));
  }
  // The corrected text differs from the broken one, yet it is accepted: with no row for version 4
  // there is no earlier checksum to compare it with.
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  Reply r = h.load();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(bookkeeping(h.file()).size(), kAll);
  EXPECT_TRUE(RawDb(h.file()).has_column("power_management", "per_printer_peak_w"));
}

// Uses one harness for both loads, so the retry happens without a restart. Version 1 stays applied
// in between: running its CREATE TABLE a second time would fail.
TEST_F(Migrations, FailedOpeningIsRetriedByTheNextLoad) {
  std::vector<Migration> list = {{1, "first", "CREATE TABLE a (x INTEGER);"},
                                 {2, "second", "INSERT INTO later VALUES (1);"}};
  SqlHarness h(tmp.path(), list);
  Reply first = h.load();
  ASSERT_FALSE(first.ok);
  EXPECT_EQ(first.error, "while executing migration 2: error returned from database: (code: 1) no such table: later");
  EXPECT_EQ(h.select("SELECT 1").error, "database sqlite:quorvane.db is not loaded");
  // Supplies the missing table from outside, leaving the migration list and its checksums
  // unchanged.
  RawDb(h.file()).exec("CREATE TABLE later (x INTEGER)");
  Reply second = h.load();
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(RawDb(h.file()).count("SELECT COUNT(*) FROM later"), 1);
}

// Rows written before the text indexes existed are in them once the file is
// migrated, and the indexes follow the writes that come after.
TEST_F(Migrations, TextIndexesHoldTheRowsOfAnOlderFile) {
  {
    // Leaves version 7 as the only step still to run on a file that already has rows.
    SqlHarness h(tmp.path(), builtin_prefix(6));
    ASSERT_TRUE(h.load().ok);
    for (
        const char* sql :
        {"INSERT INTO users (id, username, password_hash, role) VALUES ('u1', 'u1', 'x', 'admin')",
         "INSERT INTO orders (id, user_id, customer_name, order_number, customer_contact) "
         "VALUES ('o1', 'u1', 'ŁÓDŹ Kaliska', 'ZAM/1', 'biuro@x.pl')",
         "INSERT INTO sales (id, user_id, customer_name, channel) VALUES ('s1', 'u1', 'Größe GmbH', 'Allegro')",
         "INSERT INTO shipping_labels (id, user_id, order_id, carrier, tracking_number) VALUES ('l1', 'u1', 'o1', 'inpost', 'PX-4F1C')",
         "INSERT INTO contacts (id, user_id, company_name, city, tags) VALUES ('c1', 'u1', 'Serwis', 'Warszawa', 'b2b')",
         "INSERT INTO documents (id, user_id, doc_type, doc_number, counterparty_name) "
         "VALUES ('d1', 'u1', 'FV', 'FV/2026/05/001', 'İstanbul Bazaar')"}) {
      Reply r = h.execute(sql);
      ASSERT_TRUE(r.ok) << r.error << " in " << sql;
    }
  }
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  ASSERT_TRUE(h.load().ok);
  // Counts the rows an index returns for a needle, searching all its columns because MATCH is
  // applied to the table name. A failed query gives -1, which no expected count equals, so it
  // cannot pass for "not found".
  const auto found = [&](const std::string& index, const std::string& needle) {
    Reply r = h.select("SELECT COUNT(*) AS n FROM " + index + " WHERE " + index + " MATCH trigram_query(?)", {needle});
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.value[0]["n"].get<int>() : -1;
  };
  EXPECT_EQ(found("orders_text", "łódź"), 1);
  EXPECT_EQ(found("orders_text", "@x.pl"), 1);
  // Lowering keeps ß as one letter and does not spell it out as ss, so only the needle with ß
  // finds 'Größe GmbH'.
  EXPECT_EQ(found("sales_text", "grösse"), 0);
  EXPECT_EQ(found("sales_text", "größe"), 1);
  EXPECT_EQ(found("shipping_labels_text", "4f1c"), 1);
  EXPECT_EQ(found("contacts_text", "wars"), 1);
  EXPECT_EQ(found("documents_text", "fv/2026"), 1);
  EXPECT_EQ(found("documents_text", "İstanbul"), 1);
  for (const char* sql : {"UPDATE orders SET customer_name = 'Nowa' WHERE id = 'o1'",
                          "DELETE FROM sales WHERE id = 's1'", "UPDATE contacts SET city = 'Kraków' WHERE id = 'c1'",
                          "UPDATE documents SET counterparty_name = 'Nowy' WHERE id = 'd1'"}) {
    Reply r = h.execute(sql);
    ASSERT_TRUE(r.ok) << r.error << " in " << sql;
  }
  // Both directions matter after a write: the replaced text must be gone and the new one found.
  EXPECT_EQ(found("orders_text", "łódź"), 0);
  EXPECT_EQ(found("orders_text", "nowa"), 1);
  // The order number was not part of the UPDATE, so finding it shows that the row's other texts
  // stayed indexed.
  EXPECT_EQ(found("orders_text", "zam/1"), 1);
  EXPECT_EQ(found("sales_text", "größe"), 0);
  EXPECT_EQ(found("contacts_text", "wars"), 0);
  EXPECT_EQ(found("contacts_text", "kraków"), 1);
  EXPECT_EQ(found("documents_text", "istanbul"), 0);
  EXPECT_EQ(found("documents_text", "nowy"), 1);
}

// The row is written with version 1's column names and read back with the later ones: metric
// arrives as metric_key, value as metric_value, and period is filled with 'legacy'.
TEST_F(Migrations, LegacyAnalyticsRowsSurviveVersion2) {
  {
    SqlHarness h(tmp.path(), builtin_prefix(1));
    ASSERT_TRUE(h.load().ok);
    ASSERT_TRUE(h.execute("INSERT INTO analytics_cache (id, user_id, metric, period_start, value, "
                          "computed_at) VALUES ('a1', 'u1', 'revenue', '2024-01-01', 12.5, '')")
                    .ok);
  }
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  ASSERT_TRUE(h.load().ok);
  Reply r = h.select(
      "SELECT metric_key, metric_value, period, computed_at <> '' AS stamped "
      "FROM analytics_cache WHERE id = 'a1'");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0]["metric_key"], "revenue");
  EXPECT_EQ(r.value[0]["metric_value"], 12.5);
  EXPECT_EQ(r.value[0]["period"], "legacy");
  // SQLite has no boolean type, so the comparison in the SELECT arrives as the number 1.
  EXPECT_EQ(r.value[0]["stamped"], 1);
}

TEST_F(Migrations, ReloadAfterCloseAppliesWhatArrivedInTheFile) {
  // A restored backup from an older release is upgraded by the next load.
  SqlHarness h(tmp.path(), quorvane::host::builtin_migrations());
  ASSERT_TRUE(h.load().ok);
  // Closed before the file is replaced, so that no open connection keeps working on the database
  // that is being overwritten.
  ASSERT_TRUE(h.call("sql|close", {{"db", kAddress}}).ok);
  {
    TempDir old_dir;
    {
      // The inner scope ends this harness before its file is copied, while old_dir has to outlive
      // the copy.
      SqlHarness old(old_dir.path(), builtin_prefix(2));
      ASSERT_TRUE(old.load().ok);
    }
    std::filesystem::copy_file(SqlHarness::file_for(old_dir.path()), h.file(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Two rows instead of seven confirm that the older file really took the place of the first one;
  // without this the last check would pass even if the copy had done nothing.
  ASSERT_EQ(bookkeeping(h.file()).size(), 2u);
  Reply r = h.load();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(bookkeeping(h.file()).size(), kAll);
}

}  // namespace
}  // namespace sql_test
