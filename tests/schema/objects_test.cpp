// What the migration texts build: object names and counts, column shapes, and the texts themselves.
#include "schema_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace schema_test {
namespace {

namespace fs = std::filesystem;

// Byte order is also the order of SQLite's default collation, so these lists line up with names
// read through ORDER BY. expect_same_names needs that.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Duplicates are kept, within a list and between lists, so that expect_same_names can report them.
std::vector<std::string> joined(const std::string& kind, std::initializer_list<const char*> suffixes) {
    std::vector<std::string> all;
    for (const char* suffix : suffixes) {
        auto part = expected_names(kind, suffix);
        all.insert(all.end(), part.begin(), part.end());
    }
    return sorted(all);
}

// Names present on one side only, so a failure says which object is missing or misspelt.
void expect_same_names(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                       const std::string& what) {
    // set_difference needs both sides sorted and matches duplicates one for one. With a, a, b
    // expected and a, b present, the second a is printed as missing; the check at the end then
    // says that the name is listed twice.
    std::vector<std::string> missing;
    std::vector<std::string> unexpected;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
    std::ostringstream out;
    for (const auto& name : missing) out << " missing:" << name;
    for (const auto& name : unexpected) out << " unexpected:" << name;
    EXPECT_TRUE(missing.empty() && unexpected.empty()) << what << out.str();
    std::vector<std::string> unique_expected = expected;
    // std::unique drops only neighbouring repeats, which is enough because the list is sorted.
    unique_expected.erase(std::unique(unique_expected.begin(), unique_expected.end()), unique_expected.end());
    EXPECT_EQ(unique_expected.size(), expected.size()) << what << ": a name is listed twice";
}

TEST(SchemaObjects, VersionsOneToFiveBuildTheListedObjects) {
    SchemaDb db;
    db.apply_range(1, 5);
    const auto tables = db.object_names("table");
    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE constraints have no SQL text;
    // the filter leaves them out of both the count and the list.
    const auto indexes =
        db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    const auto triggers = db.object_names("trigger");
    // The totals stand apart from the listed names, so adding an object to the migration and to
    // its list still fails until the number here is changed too.
    EXPECT_EQ(tables.size(), 116u);
    EXPECT_EQ(indexes.size(), 157u);
    EXPECT_EQ(triggers.size(), 55u);
    EXPECT_EQ(db.object_names("view"), std::vector<std::string>{"permissions_unified_v"});
    expect_same_names(joined("tables", {"v1to5"}), tables, "tables");
    expect_same_names(joined("indexes", {"v1to5"}), indexes, "indexes");
    expect_same_names(joined("triggers", {"v1to5"}), triggers, "triggers");
}

TEST(SchemaObjects, BaseSchemaHoldsNinetyOneTablesAndTheSecondVersionTwentyFiveMore) {
    SchemaDb db;
    db.apply(1);
    EXPECT_EQ(db.object_names("table").size(), 91u);
    EXPECT_EQ(db.object_names("view").size(), 1u);
    // 91 tables and 25 more make 116, and versions 3 to 5 must leave that number as it is.
    db.apply(2);
    EXPECT_EQ(db.object_names("table").size(), 116u);
    db.apply_range(3, 5);
    EXPECT_EQ(db.object_names("table").size(), 116u);
}

TEST(SchemaObjects, AppendedVersionAddsItsObjectsAndDropsNothing) {
    SchemaDb db;
    db.apply_range(1, kLastVersion);
    const auto indexes =
        db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    // The list for versions 1 to 5 stays part of the expectation, so an earlier object dropped by
    // a later version shows up as missing.
    expect_same_names(joined("tables", {"v1to5", "v6", "v7"}), db.object_names("table"), "tables");
    expect_same_names(joined("indexes", {"v1to5", "v6", "v7"}), indexes, "indexes");
    expect_same_names(joined("triggers", {"v1to5", "v6", "v7"}), db.object_names("trigger"), "triggers");
    EXPECT_EQ(db.object_names("view"),
              (std::vector<std::string>{"document_corrections_refresh", "document_paid_refresh", "open_receivables",
                                        "permissions_unified_v", "receivable_moves"}));
    EXPECT_EQ(expected_names("tables", "v6").size(), 6u) << "six appended tables";
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
}

// A plain index whose key columns begin another index of its table only costs writes: the longer
// index serves every look-up and order of the shorter one.
TEST(SchemaObjects, AppendedVersionMakesNoIndexThatALongerIndexCovers) {
    SchemaDb db;
    // Stopping one version short records which indexes existed before. Only those the last version
    // makes are judged, though they are compared with the earlier ones too.
    db.apply_range(1, kLastVersion - 1);
    const std::string index_names = "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL";
    const auto earlier = db.column(index_names);
    db.apply(kLastVersion);
    // Describes an index as one text per key column, holding name, descending flag and collation,
    // such as "due_date 1 BINARY". Two columns count as equal only if all three agree. The key = 1
    // filter drops the rowid that SQLite appends, and cid -2 marks an expression, returned as an
    // empty text.
    const auto keys_of = [&](const std::string& index) {
        std::vector<std::string> keys;
        for (auto& row : db.rows("SELECT cid, coalesce(name, ''), desc, coalesce(coll, '') FROM pragma_index_xinfo(" +
                                 quoted(index) + ") WHERE key = 1 ORDER BY seqno"))
            keys.push_back(row[0] == "-2" ? "" : row[1] + " " + row[2] + " " + row[3]);
        return keys;
    };
    for (const auto& index : db.column(index_names)) {
        if (std::find(earlier.begin(), earlier.end(), index) != earlier.end()) continue;
        const auto table =
            db.text("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = " + quoted(index));
        ASSERT_TRUE(table.has_value()) << index;
        // A unique index also enforces a rule and a partial one holds fewer rows, so neither is
        // made redundant by a longer index.
        if (db.count("SELECT count(*) FROM pragma_index_list(" + quoted(*table) + ") WHERE name = " + quoted(index) +
                     " AND (\"unique\" OR partial)") > 0)
            continue;
        const auto keys = keys_of(index);
        // An expression's text is not listed: such an index is compared with nothing.
        if (std::find(keys.begin(), keys.end(), "") != keys.end()) continue;
        // Partial indexes are no substitute, as they lack some rows. Unique and automatic ones do
        // count as a longer index.
        for (const auto& other : db.column("SELECT name FROM pragma_index_list(" + quoted(*table) +
                                           ") WHERE NOT partial AND name <> " + quoted(index))) {
            const auto longer = keys_of(other);
            // The size test comes first so that std::equal can't read past the end of the longer
            // list. Keys (user_id) against (user_id, due_date) fail; two indexes with equal keys
            // do not.
            EXPECT_FALSE(longer.size() > keys.size() && std::equal(keys.begin(), keys.end(), longer.begin()))
                << index << " is the start of " << other;
        }
    }
}

// expected/<half>_columns_<suffix>.txt: table|column|type|not null|default, in column order.
std::map<std::string, std::vector<std::string>> expected_columns(std::initializer_list<const char*> suffixes) {
    std::map<std::string, std::vector<std::string>> tables;
    for (const char* suffix : suffixes)
        for (const auto& line : expected_names("columns", suffix)) {
            const auto bar = line.find('|');
            // Only the first bar splits the line, so a default containing a bar stays whole.
            // Columns from a later list go behind the earlier ones of the same table, which is
            // where ALTER TABLE ADD COLUMN puts them.
            tables[line.substr(0, bar)].push_back(line.substr(bar + 1));
        }
    return tables;
}

void expect_columns(SchemaDb& db, const std::map<std::string, std::vector<std::string>>& tables) {
    // Without this an empty list would compare nothing and pass.
    ASSERT_FALSE(tables.empty());
    for (const auto& [table, columns] : tables) {
        std::vector<std::string> actual;
        // A table that doesn't exist yields no rows and so fails against its listed columns. The
        // coalesce shows a missing default as nothing, while an empty-text default appears as two
        // quotes.
        for (auto& row : db.rows("SELECT name, type, \"notnull\", coalesce(dflt_value, '') FROM pragma_table_info(" +
                                 quoted(table) + ")"))
            actual.push_back(row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3]);
        EXPECT_EQ(actual, columns) << "columns of " << table;
    }
}

TEST(SchemaObjects, ColumnsMatchTheirDefinitionsInOrder) {
    SchemaDb db;
    // Checked at two points: version 5 must match its own list before later versions append to the
    // same tables.
    db.apply_range(1, 5);
    expect_columns(db, expected_columns({"v1to5"}));
    db.apply_range(6, kLastVersion);
    expect_columns(db, expected_columns({"v1to5", "v6", "v7"}));
}

TEST(SchemaObjects, TextsAreTheirFragmentsConcatenatedWithLfEndings) {
    for (int version = 1; version <= kLastVersion; ++version) {
        const fs::path dir = fs::path(QV_MIGRATIONS_DIR) / "src" / ("v" + std::to_string(version));
        std::vector<fs::path> fragments;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".sql") fragments.push_back(entry.path());
        // directory_iterator returns entries in no fixed order, so sorting the paths decides the
        // order of assembly. File names must therefore sort in the order their statements have to
        // run.
        std::sort(fragments.begin(), fragments.end());
        ASSERT_FALSE(fragments.empty()) << dir;
        std::string assembled;
        for (const auto& fragment : fragments) {
            const std::string text = read_file(fragment);
            EXPECT_EQ(text.find('\r'), std::string::npos) << fragment << " has a carriage return";
            // Fragments are joined with nothing in between; without the line feed the last line of
            // one would run into the first line of the next.
            EXPECT_TRUE(!text.empty() && text.back() == '\n') << fragment << " must end with a line feed";
            assembled += text;
        }
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole migration texts,
        // as EXPECT_EQ would.
        EXPECT_TRUE(read_file(migration_file(version)) == assembled)
            << migration_file(version) << " is stale: run tools/assemble-migrations";
    }
}

TEST(SchemaObjects, TablesIndexesAndTriggersAreCreatedOnlyIfMissing) {
    for (int version = 1; version <= kLastVersion; ++version) {
        std::istringstream in(read_file(migration_file(version)));
        std::string line;
        while (std::getline(in, line)) {
            for (const char* create :
                 {"CREATE TABLE ", "CREATE INDEX ", "CREATE UNIQUE INDEX ", "CREATE TRIGGER ", "CREATE VIEW "}) {
                // rfind from position 0 tests whether the line starts with the words, so an
                // indented statement is not looked at.
                if (line.rfind(create, 0) == 0) {
                    // The clause must follow at once: "CREATE TABLE " is 13 characters long, so it
                    // has to be found at position 13. If it is absent or on the next line, find
                    // returns npos and the check fails.
                    EXPECT_EQ(line.find("IF NOT EXISTS"), std::string(create).size())
                        << "version " << version << ": " << line;
                }
            }
        }
    }
}

}  // namespace
}  // namespace schema_test
