// What the later versions do to rows that a database received under an earlier version.
#include "schema_db.h"

#include <gtest/gtest.h>

namespace schema_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows written in the version 1 form must come through with metric and value under their new
// column names and 'legacy' as their period. The whole number 17 reads back as 17.0 because the
// new column holds reals.
TEST(AnalyticsCacheRebuild, KeepsFirstFormRowsAsLegacyAndStillFollowsTheAccount) {
    SchemaDb db;
    db.apply(1);
    db.exec(R"sql(
INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h'), ('u2', 'ben', 'h');
INSERT INTO analytics_cache (id, user_id, metric, period_start, period_end, value, computed_at) VALUES
    ('a1', 'u1', 'revenue', '2024-01-01', '2024-01-31', 1250.5, '2024-02-01 10:00:00'),
    ('a2', 'u1', 'jobs', '2024-01-01', '2024-01-31', 17, ''),
    ('a3', 'u2', 'jobs', '2024-01-01', '2024-01-31', 3, NULL);
)sql");
    db.apply_range(2, kLastVersion);
    EXPECT_EQ(db.rows("SELECT id, user_id, metric_key, metric_value, period, period_start, period_end "
                      "FROM analytics_cache ORDER BY id"),
              (Rows{{"a1", "u1", "revenue", "1250.5", "legacy", "2024-01-01", "2024-01-31"},
                    {"a2", "u1", "jobs", "17.0", "legacy", "2024-01-01", "2024-01-31"},
                    {"a3", "u2", "jobs", "3.0", "legacy", "2024-01-01", "2024-01-31"}}));
    EXPECT_EQ(db.text("SELECT computed_at FROM analytics_cache WHERE id = 'a1'"), "2024-02-01 10:00:00");
    // a2 had an empty computed_at and a3 a NULL one. Both must have been given a value, while a1
    // keeps its own.
    EXPECT_EQ(db.count("SELECT count(*) FROM analytics_cache WHERE computed_at IS NULL OR computed_at = ''"), 0);
    // Deleting the account must still take its cache rows along, which shows that the rebuilt
    // table kept its reference to users.
    db.exec("DELETE FROM users WHERE id = 'u1'");
    EXPECT_EQ(db.column("SELECT id FROM analytics_cache"), std::vector<std::string>{"a3"});
}

TEST(StockPlace, MovesAPlaceTypedOnTheStockPageIntoTheShelfLocation) {
    SchemaDb db;
    // The move is made by the last version, so the rows go in with the one before it in place.
    db.apply_range(1, kLastVersion - 1);
    db.exec(R"sql(
INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h');
INSERT INTO models (id, user_id, name) VALUES ('m1', 'u1', 'a'), ('m2', 'u1', 'b'), ('m3', 'u1', 'c'), ('m4', 'u1', 'd');
INSERT INTO stock (id, user_id, model_id, location, shelf_location) VALUES
    ('typed', 'u1', 'm1', ' Regał 2 ', NULL),
    ('moved', 'u1', 'm2', NULL, 'A1-03'),
    ('both', 'u1', 'm3', 'B-7', 'A1-03'),
    ('blank', 'u1', 'm4', '  ', 'C-1');
)sql");
    db.apply(kLastVersion);
    // A typed place is trimmed and wins over an existing shelf location, so 'both' ends with B-7
    // and not A1-03. A place of spaces counts as none, so 'blank' keeps C-1. The old column ends
    // up NULL in all four rows.
    EXPECT_EQ(db.rows("SELECT id, COALESCE(location, 'null'), shelf_location FROM stock ORDER BY id"),
              (Rows{{"blank", "null", "C-1"},
                    {"both", "null", "B-7"},
                    {"moved", "null", "A1-03"},
                    {"typed", "null", "Regał 2"}}));
}

// Where several old keys lead to one new key, the highest level wins whatever the row order: p1
// has view and edit and gets edit, p4 has view, full and none and gets full. A lone old key such
// as print_queue in p2 is simply renamed with its level.
TEST(PermissionKeyConsolidation, MergesOldKeysIntoTheirSuccessors) {
    SchemaDb db;
    db.apply(1);
    db.exec(R"sql(
INSERT INTO permission_profiles (id, name) VALUES ('p1', 'a'), ('p2', 'b'), ('p3', 'c'), ('p4', 'd'), ('p5', 'e');
INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES
    ('m1', 'p1', 'scheduler', 'view'), ('m2', 'p1', 'schedule', 'edit'),
    ('m3', 'p2', 'print_queue', 'full'),
    ('m4', 'p3', 'movement_ledger', 'edit'), ('m5', 'p3', 'warehouses', 'read'),
    ('m6', 'p4', 'schedule', 'view'), ('m7', 'p4', 'scheduler', 'full'), ('m8', 'p4', 'print_queue', 'none'),
    ('m9', 'p5', 'floor_plan', 'read'), ('m10', 'p5', 'orders', 'edit');
-- An admin lowered one level; a new key with no row of its own takes the old key's levels.
UPDATE default_permissions SET level = 'none' WHERE module = 'catalog' AND role = 'operator';
DELETE FROM default_permissions WHERE module = 'models';
UPDATE default_permissions SET level = 'read' WHERE module = 'model_browser' AND role = 'viewer';
)sql");
    db.apply_range(2, kLastVersion);
    EXPECT_EQ(db.rows("SELECT profile_id, module_key, access_level FROM module_permissions "
                      "ORDER BY profile_id, module_key"),
              (Rows{{"p1", "schedule", "edit"},
                    {"p2", "schedule", "full"},
                    {"p3", "stock", "edit"},
                    {"p4", "schedule", "full"},
                    {"p5", "orders", "edit"},
                    {"p5", "printer_monitor", "read"}}));
    // A level that an admin changed must not be put back to its default by the later versions.
    EXPECT_EQ(db.text("SELECT level FROM default_permissions WHERE module = 'catalog' AND role = 'operator'"), "none");
    // The viewer's 'read' was set on model_browser above. Finding it under models shows that the
    // deleted rows were rebuilt from the old key.
    EXPECT_EQ(db.rows("SELECT role, level FROM default_permissions WHERE module = 'models' ORDER BY role"),
              (Rows{{"admin", "full"}, {"operator", "edit"}, {"viewer", "read"}}));
    // Counting the whole table catches leftover or doubled rows that the two narrower queries
    // would miss.
    EXPECT_EQ(db.count("SELECT count(*) FROM default_permissions"), 153);
}

// The check queries come in two forms. "count(*) = 0" yields 1 when the row is gone, and a plain
// count yields 1 when the row is still there in the expected state.
struct OrphanCase {
    const char* name;
    const char* insert;  // inserted at version 1 with foreign keys off
    const char* check;   // count that must be 1 after the later versions
};

// Rows that make no sense without their parent are deleted, such as a job on a missing printer.
// Others lose only the broken link, such as an order whose contact is gone. A NULL reference is no
// orphan, and a missing account is left alone.
TEST(OrphanRows, AreRemovedOrUnlinkedBeforeReferencesAreRelied) {
    const OrphanCase cases[] = {
        {"job on a deleted printer", "INSERT INTO print_jobs (id, user_id, printer_id) VALUES ('j', 'u1', 'gone')",
         "SELECT count(*) = 0 FROM print_jobs WHERE id = 'j'"},
        {"job of a deleted model", "INSERT INTO print_jobs (id, user_id, model_id) VALUES ('j', 'u1', 'gone')",
         "SELECT count(*) = 0 FROM print_jobs WHERE id = 'j'"},
        {"job without a printer stays", "INSERT INTO print_jobs (id, user_id) VALUES ('j', 'u1')",
         "SELECT count(*) = 1 FROM print_jobs WHERE id = 'j'"},
        {"production order of a deleted order",
         "INSERT INTO production_orders (id, user_id, order_id, printer_id) VALUES ('po', 'u1', 'gone', 'p1')",
         "SELECT count(*) FROM production_orders WHERE id = 'po' AND order_id IS NULL AND printer_id = 'p1'"},
        {"maintenance of a deleted printer",
         "INSERT INTO maintenance_log (id, user_id, printer_id, title) VALUES ('m', 'u1', 'gone', 't')",
         "SELECT count(*) = 0 FROM maintenance_log"},
        {"post-production of a deleted job",
         "INSERT INTO postproduction (id, user_id, print_job_id) VALUES ('pp', 'u1', 'gone')",
         "SELECT count(*) FROM postproduction WHERE id = 'pp' AND print_job_id IS NULL"},
        {"order of a deleted contact",
         "INSERT INTO orders (id, user_id, order_number, customer_name, contact_id) "
         "VALUES ('o', 'u1', 'Z/1', 'Kowalski', 'gone')",
         "SELECT count(*) FROM orders WHERE id = 'o' AND contact_id IS NULL"},
        {"line of a deleted order", "INSERT INTO order_items (id, order_id) VALUES ('oi', 'gone')",
         "SELECT count(*) = 0 FROM order_items"},
        {"account references are left alone", "INSERT INTO printers (id, user_id, name) VALUES ('p9', 'nobody', 'n')",
         "SELECT count(*) FROM printers WHERE id = 'p9'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own database, since the cases reuse ids such as 'j' and some checks
        // count a whole table.
        SchemaDb db;
        db.apply(1);
        // Enforcement is switched off only around the insert. With it on, the reference to 'gone'
        // would be refused, and the later versions would have nothing to repair.
        db.exec(
            "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h');"
            "INSERT INTO printers (id, user_id, name) VALUES ('p1', 'u1', 'Mk4');"
            "PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON;");
        db.exec(c.insert);
        db.exec("PRAGMA foreign_keys = ON; PRAGMA ignore_check_constraints = OFF;");
        db.apply_range(2, kLastVersion);
        EXPECT_EQ(db.count(c.check), 1);
    }
}

TEST(IntegrationsConfigRebuild, KeysRowsByServiceAndKeepsTheFirstOfAPair) {
    SchemaDb db;
    // Stops before version 5, which replaces the provider column with service_name.
    db.apply_range(1, 4);
    db.exec(R"sql(
INSERT INTO integrations_config (id, provider, config_key, config_value, encrypted) VALUES
    ('k1', 'octoeverywhere', 'token', 'first', 1),
    ('k2', 'octoeverywhere', 'token', 'second', 0),
    ('k3', 'octoeverywhere', 'region', 'eu', 0);
UPDATE integrations_config SET config_value = 'https://obico.local' WHERE id = 'obico_url';
)sql");
    db.apply(5);
    // k1 and k2 share a service and a key, so only k1 survives, with its own value and encrypted
    // flag. k3 has another key and stays.
    EXPECT_EQ(db.rows("SELECT id, service_name, config_key, config_value, encrypted FROM integrations_config "
                      "WHERE service_name = 'octoeverywhere' ORDER BY id"),
              (Rows{{"k1", "octoeverywhere", "token", "first", "1"}, {"k3", "octoeverywhere", "region", "eu", "0"}}));
    // A setting changed before the rebuild must keep its value, and the count after it would rise
    // if defaults were inserted again next to the carried rows.
    EXPECT_EQ(db.text("SELECT config_value FROM integrations_config WHERE id = 'obico_url'"), "https://obico.local");
    EXPECT_EQ(db.count("SELECT count(*) FROM integrations_config WHERE service_name = 'obico'"), 5);
    // k4 repeats the service and key held by k3, so the rebuilt table has to refuse it.
    EXPECT_TRUE(db.try_exec("INSERT INTO integrations_config (id, service_name, config_key) "
                            "VALUES ('k4', 'octoeverywhere', 'region')")
                    .has_value());
    EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name IN ('idx_integrations_config_provider', "
                       "'integrations_config_by_provider')"),
              0);
}

}  // namespace
}  // namespace schema_test
