// Seeded rows, defaults and constraints of a new database.
#include "schema_db.h"

#include <gtest/gtest.h>

namespace schema_test {
namespace {

// All tests in this suite share one fully migrated database, so the migrations run once and not
// per test. A test that writes must therefore wrap its changes in a savepoint and undo them, or
// the row counts in the others would shift.
class NewDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new SchemaDb;
        // Versions go in ascending order from 1 to 7, each committed before the next starts.
        db_->apply_range(1, kLastVersion);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    static SchemaDb* db_;
};

SchemaDb* NewDatabase::db_ = nullptr;

TEST_F(NewDatabase, DefaultPermissionsHoldThreeRolesForEachOfFiftyOneModules) {
    // 51 modules with three roles each make 153 rows.
    EXPECT_EQ(db_->count("SELECT count(*) FROM default_permissions"), 153);
    EXPECT_EQ(db_->count("SELECT count(DISTINCT module) FROM default_permissions"), 51);
    // The inner query lists modules that break the pattern. Each IN test yields 1 or 0, so the sum
    // counts the rows with a known role: a module with a fourth row, or with one role outside the
    // three names, would be listed and make the count nonzero.
    EXPECT_EQ(db_->count("SELECT count(*) FROM (SELECT module FROM default_permissions GROUP BY module "
                         "HAVING count(*) <> 3 OR sum(role IN ('admin', 'operator', 'viewer')) <> 3)"),
              0);
    struct Case {
        const char* module;
        const char* admin;
        const char* operator_level;
        const char* viewer;
    };
    const Case cases[] = {
        {"marketplace", "full", "read", "none"},       {"workflows", "full", "view", "none"},
        {"notifications", "full", "edit", "edit"},     {"audit_log", "full", "none", "none"},
        {"failure_detection", "full", "view", "view"}, {"analytics", "full", "view", "view"},
        {"currencies", "full", "view", "none"},        {"timelapse", "full", "edit", "view"},
        {"catalog", "full", "edit", "view"},           {"printer_monitor", "full", "edit", "view"},
    };
    for (const auto& c : cases) {
        // The fragment ends in "role = " so that each check below only appends its role literal.
        const std::string where = "FROM default_permissions WHERE module = " + quoted(c.module) + " AND role = ";
        // A missing row makes text return nullopt, which never equals a level string, so absence
        // fails here just as a wrong level does.
        EXPECT_EQ(db_->text("SELECT level " + where + "'admin'"), c.admin) << c.module;
        EXPECT_EQ(db_->text("SELECT level " + where + "'operator'"), c.operator_level) << c.module;
        EXPECT_EQ(db_->text("SELECT level " + where + "'viewer'"), c.viewer) << c.module;
    }
    // These module names must have no default rows at all, whatever the role.
    EXPECT_EQ(db_->count("SELECT count(*) FROM default_permissions WHERE module IN ('price_history', "
                         "'documents_extended', 'movement_ledger', 'warehouses', 'printer_stats', 'connections', "
                         "'accounting_sync', 'jpk_export', 'scheduler', 'print_queue', 'model_browser', "
                         "'floor_plan')"),
              0);
}

TEST_F(NewDatabase, UnifiedPermissionViewUnitesBothSources) {
    // The savepoint opens a transaction here, since none is active, and everything inserted below
    // is undone at the end of the test.
    db_->exec("SAVEPOINT view_case");
    db_->exec(
        "INSERT INTO permission_profiles (id, name) VALUES ('p1', 'Packers');"
        "INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES "
        "('m1', 'p1', 'stock', 'edit'), ('m2', 'p1', 'orders', 'view');");
    // The 153 seeded default rows plus the two profile rows just inserted make 155.
    EXPECT_EQ(db_->count("SELECT count(*) FROM permissions_unified_v"), 155);
    // Each source leaves the other's key empty: profile rows carry a NULL role, and default rows a
    // NULL profile_id, as the next check shows.
    EXPECT_EQ(db_->count("SELECT count(*) FROM permissions_unified_v WHERE source = 'profile' AND role IS NULL "
                         "AND profile_id = 'p1'"),
              2);
    EXPECT_EQ(db_->count("SELECT count(*) FROM permissions_unified_v WHERE source = 'default' AND profile_id IS "
                         "NULL AND module_key = 'stock' AND role = 'operator' AND access_level = 'edit'"),
              1);
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it and
    // ends the transaction. The EXPECT macros do not stop a test, so this line is reached even
    // when a check above fails.
    db_->exec("ROLLBACK TO view_case; RELEASE view_case");
}

TEST_F(NewDatabase, SingletonsAndSharedReferenceRowsAreSeeded) {
    // There is no WHERE, so comparing the whole list also proves that the table holds exactly one
    // row. Cells arrive as text, which is why a whole number reads "1" while a real reads "30.0".
    EXPECT_EQ(db_->rows("SELECT id, language, theme, portable_mode, auto_backup, backup_interval_days, "
                        "first_run_completed FROM app_settings"),
              (std::vector<std::vector<std::string>>{{"1", "pl", "dark", "0", "1", "7", "0"}}));
    EXPECT_EQ(db_->rows("SELECT id, electricity_cost_kwh, labor_cost_hour, default_margin_pct, default_vat_rate, "
                        "currency FROM pricing_defaults"),
              (std::vector<std::vector<std::string>>{{"1", "0.85", "30.0", "30.0", "23.0", "PLN"}}));
    EXPECT_EQ(db_->rows("SELECT id, current_step, completed, skipped_steps FROM wizard_state"),
              (std::vector<std::vector<std::string>>{{"1", "0", "0", "[]"}}));
    // Sorting by max_boost gives the comparison a fixed order: 50.0, 20.0, 10.0.
    EXPECT_EQ(db_->rows("SELECT tier, priority_boost, max_boost FROM queue_priority_bonuses ORDER BY max_boost DESC"),
              (std::vector<std::vector<std::string>>{
                  {"vip", "20.0", "50.0"}, {"standard", "0.0", "20.0"}, {"low", "-5.0", "10.0"}}));
    EXPECT_EQ(db_->rows("SELECT id, service_name, config_key, config_value, encrypted FROM integrations_config "
                        "ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"obico_auto_pause_threshold", "obico", "auto_pause_threshold", "0.9", "0"},
                  {"obico_enabled", "obico", "enabled", "0", "0"},
                  {"obico_key", "obico", "api_key", "", "1"},
                  {"obico_polling_interval", "obico", "polling_interval_s", "15", "0"},
                  {"obico_url", "obico", "server_url", "", "0"}}));
}

TEST_F(NewDatabase, DefaultsFillWhatAnInsertLeavesOut) {
    db_->exec("SAVEPOINT defaults_case");
    // Foreign keys are enforced, so the user comes first, then the printer that names it, then the
    // rows that refer to both. Endpoints and cloud accounts are inserted without an id on purpose.
    db_->exec(
        "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h');"
        "INSERT INTO printers (id, user_id, name) VALUES ('p1', 'u1', 'Mk4');"
        "INSERT INTO printer_endpoints (user_id, printer_id, host) VALUES ('u1', 'p1', '192.168.1.5');"
        "INSERT INTO cloud_accounts (user_id, platform, email) VALUES ('u1', 'bambu_lab', 'a@b.c');"
        "INSERT INTO print_jobs (id, user_id, status) VALUES ('j1', 'u1', 'queued');");
    // Joining with || gives NULL as soon as one part is NULL, so a single missing default turns
    // the whole text into nullopt and fails the comparison.
    EXPECT_EQ(db_->text("SELECT role || ',' || language FROM users WHERE id = 'u1'"), "admin,pl");
    EXPECT_EQ(db_->text("SELECT status || ',' || power_w || ',' || autoprint_max_consecutive FROM printers"),
              "free,250.0,10");
    for (const char* table : {"printer_endpoints", "cloud_accounts"}) {
        // An absent id becomes a string of length 0, so the size check reports it and the test
        // goes on to the next table.
        const std::string id = db_->text(std::string("SELECT id FROM ") + table).value_or("");
        // The generated id must be 32 lowercase hexadecimal digits, which is 16 bytes written out.
        EXPECT_EQ(id.size(), 32u) << table;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << table << ": " << id;
    }
    EXPECT_EQ(db_->text("SELECT firmware || ',' || enabled FROM printer_endpoints"), "octoprint,1");
    EXPECT_EQ(db_->text("SELECT quantity || ',' || total_cost || ',' || unit_cost || ',' || currency || ',' || "
                        "failed FROM print_jobs"),
              "1,0.0,0.0,PLN,0");
    db_->exec("ROLLBACK TO defaults_case; RELEASE defaults_case");
}

TEST_F(NewDatabase, ClosedValueSetsAndUniquePairsRefuseBadRows) {
    db_->exec("SAVEPOINT checks_case");
    // These two rows must be accepted, so that the refusals below have a valid user and printer to
    // point at.
    db_->exec(
        "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h');"
        "INSERT INTO printers (id, user_id, name) VALUES ('p1', 'u1', 'Mk4');");
    // Each statement is meant to break one rule, such as a repeated username, a second settings
    // row or a confidence of 1.5. The monitor case inserts two rows for the same printer in one
    // statement, so the pair itself causes the clash. The last case names an unknown user and
    // depends on foreign_keys being on.
    const char* refused[] = {
        "INSERT INTO users (id, username, password_hash) VALUES ('u2', 'anna', 'h')",
        "INSERT INTO app_settings (id) VALUES (2)",
        "INSERT INTO notifications (id, user_id, category, severity, message) VALUES ('n', 'u1', 'misc', 'info', 'm')",
        "INSERT INTO audit_log (id, user_id, module, operation) VALUES ('a', 'u1', 'orders', 'read')",
        "INSERT INTO printer_endpoints (user_id, printer_id, host, firmware) VALUES ('u1', 'p1', 'h', 'marlin')",
        "INSERT INTO printer_endpoints (user_id, printer_id, host, default_slicer) VALUES ('u1', 'p1', 'h', 'cura')",
        "INSERT INTO failure_detections (id, printer_id, failure_type, confidence, action_taken) "
        "VALUES ('f', 'p1', 'spaghetti', 1.5, 'paused')",
        "INSERT INTO timelapse_config (id, printer_id, interval_seconds) VALUES ('t', 'p1', 4)",
        "INSERT INTO slicer_configs (id, user_id, type, name, executable_path) VALUES ('s', 'u1', 'cura', 'n', 'p')",
        "INSERT INTO workflow_audit (id, user_id, rule_id, trigger_event, action_taken, status) "
        "VALUES ('w', 'u1', 'r', 'e', 'a', 'skipped')",
        "INSERT INTO autoprint_log (id, printer_id, cycle_number, status) VALUES ('l', 'p1', 1, 'paused')",
        "INSERT INTO queue_priority_bonuses (tier) VALUES ('gold')",
        "INSERT INTO app_update_state (id, current_version, status) VALUES ('singleton', '1.0', 'waiting')",
        "INSERT INTO printer_monitor_config (id, user_id, printer_id, protocol, base_url) "
        "VALUES ('m', 'u1', 'p1', 'octoprint', 'u'), ('m2', 'u1', 'p1', 'moonraker', 'u')",
        "INSERT INTO printers (id, user_id, name) VALUES ('p2', 'nobody', 'Ghost')",
    };
    // try_exec reports any error, not just a constraint, so the other values of a new case must be
    // valid or it proves nothing. A refused statement leaves the savepoint open, so the loop can
    // carry on.
    for (const char* sql : refused) EXPECT_TRUE(db_->try_exec(sql).has_value()) << "accepted: " << sql;
    db_->exec("ROLLBACK TO checks_case; RELEASE checks_case");
}

}  // namespace
}  // namespace schema_test
