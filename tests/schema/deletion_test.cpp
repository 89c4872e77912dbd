// Deletes that follow references and delete triggers, and the updated_at triggers.
#include "fixture_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace schema_test {
namespace {

// Tables whose rows keep their user_id when the account is deleted.
const std::set<std::string> kKeptWithAccount = {
    "recurring_orders", "auto_quotes",    "jpk_exports",          "floor_plan_config",
    "recent_items",     "user_favorites", "audit_log_currencies",
};

// Tables the schema's triggers fill from other rows (kept counts and totals).
const std::set<std::string> kDerivedFromRows = {
    "document_type_counts",  "order_status_counts",      "print_job_status_counts",    "order_created_quarters",
    "order_customer_counts", "order_completed_quarters", "print_job_created_quarters", "print_job_finished_quarters",
    "printer_job_earnings",  "sales_hour_totals",        "sales_channel_totals",
};

// Compares names exactly, so case matters. A table SQLite doesn't know has no columns to list and
// gives false, not an error.
bool has_column(SchemaDb& db, const std::string& table, const std::string& name) {
    for (const auto& column : columns_of(db, table))
        if (column.name == name) return true;
    return false;
}

// Fills the schema for two accounts, deletes one and compares the user_id tables before and after.
// The second account is the control: a reference or trigger that reached too far would change its
// counts.
TEST(AccountDeletion, RemovesTheAccountsRowsFromEveryTableExceptTheKeptOnes) {
    SchemaDb db;
    db.apply_range(1, kLastVersion);
    insert_fixture_rows(db, "u-gone");
    insert_fixture_rows(db, "u-stays");
    std::vector<std::string> scoped;
    for (const auto& table : user_tables(db))
        if (table != "users" && has_column(db, table, "user_id")) scoped.push_back(table);
    // A floor on the list keeps the loops below from passing with nothing to look at, as they
    // would if the search for user_id came back empty.
    ASSERT_GT(scoped.size(), 70u);
    // A kept figure holds whatever the fixture's rows made of it; what matters is that it goes with its account.
    for (const auto& table : scoped)
        for (const char* user : {"u-gone", "u-stays"})
            if (!kDerivedFromRows.count(table))
                ASSERT_EQ(db.count("SELECT count(*) FROM \"" + table + "\" WHERE user_id = " + quoted(user)), 1)
                    << table << " " << user;
    // A kept name that matches no user_id table would never be looked up after the delete, so a
    // stale entry has to fail here.
    for (const auto& kept : kKeptWithAccount)
        EXPECT_NE(std::find(scoped.begin(), scoped.end(), kept), scoped.end()) << kept << " carries user_id";

    // Counts are recorded rather than taken to be 1, since the tables in kDerivedFromRows were
    // left out of the check above and may hold another number of rows.
    std::map<std::string, std::int64_t> staying;
    for (const auto& table : scoped)
        staying[table] = db.count("SELECT count(*) FROM \"" + table + "\" WHERE user_id = 'u-stays'");

    // One statement on users; whatever else disappears does so through the schema's own references
    // and triggers.
    db.exec("DELETE FROM users WHERE id = 'u-gone'");

    for (const auto& table : scoped) {
        const auto left = db.count("SELECT count(*) FROM \"" + table + "\" WHERE user_id = 'u-gone'");
        // A kept row must still carry the old user_id, so a reference that merely cleared the
        // column would fail here just like one that removed the row.
        if (kKeptWithAccount.count(table)) EXPECT_EQ(left, 1) << table << " keeps its row";
        else EXPECT_EQ(left, 0) << table << " still holds a row of the deleted account";
        EXPECT_EQ(db.count("SELECT count(*) FROM \"" + table + "\" WHERE user_id = 'u-stays'"), staying[table])
            << table << ": the other account's row went too";
    }
    // An empty result means that no row left behind, the kept ones included, has a declared
    // reference to a parent that went with the account.
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
}

// Two accounts, one printer each; only the deleted printer's rows go.
class PrinterAndJobDeletion : public ::testing::Test {
protected:
    void SetUp() override {
        db_.apply_range(1, kLastVersion);
        // Rows cross the two printers and the two jobs, so the tests can tell which link a delete
        // followed. Job j1 is on p1 and j2 on p2, but tr1 joins p1 with j2 and tr2 joins p2 with
        // j1. Deleting p1 takes tr1 through its printer, while deleting j1 leaves tr2 in place and
        // clears its job.
        db_.exec(R"sql(
INSERT INTO users (id, username, password_hash) VALUES ('u1', 'anna', 'h');
INSERT INTO printers (id, user_id, name) VALUES ('p1', 'u1', 'Mk4'), ('p2', 'u1', 'X1');
INSERT INTO slicer_profiles (id, user_id, printer_id, name, slicer_type, file_path)
    VALUES ('sp1', 'u1', 'p1', 'prof', 'prusaslicer', '/p.ini');
UPDATE printers SET default_profile_id = 'sp1' WHERE id = 'p2';
INSERT INTO print_jobs (id, user_id, printer_id) VALUES ('j1', 'u1', 'p1'), ('j2', 'u1', 'p2');
INSERT INTO production_orders (id, user_id, printer_id) VALUES ('po1', 'u1', 'p1');
INSERT INTO slice_history (id, user_id, printer_id, profile_id, stl_path) VALUES ('sh1', 'u1', 'p1', 'sp1', '/a.stl');
INSERT INTO printer_endpoints (id, user_id, printer_id, host) VALUES ('e1', 'u1', 'p1', 'h');
INSERT INTO printer_monitor_config (id, user_id, printer_id, protocol, base_url) VALUES ('mc1', 'u1', 'p1', 'octoprint', 'u');
INSERT INTO printer_telemetry (id, printer_id, state) VALUES ('t1', 'p1', 'idle'), ('t2', 'p2', 'idle');
INSERT INTO printer_status_log (printer_id) VALUES ('p1');
INSERT INTO maintenance_log (id, user_id, printer_id, title) VALUES ('ml1', 'u1', 'p1', 'nozzle');
INSERT INTO maintenance_schedule (id, user_id, printer_id, title) VALUES ('ms1', 'u1', 'p1', 'belts');
INSERT INTO failure_detections (id, printer_id, print_job_id, failure_type, confidence, action_taken)
    VALUES ('fd1', 'p1', 'j1', 'blob', 0.5, 'notified'), ('fd2', 'p2', 'j1', 'blob', 0.5, 'notified');
INSERT INTO timelapse_config (id, printer_id) VALUES ('tc1', 'p1');
INSERT INTO timelapse_recordings (id, printer_id, print_job_id, storage_path) VALUES ('tr1', 'p1', 'j2', '/f'), ('tr2', 'p2', 'j1', '/g');
INSERT INTO autoprint_log (id, printer_id, print_job_id, cycle_number) VALUES ('al1', 'p1', 'j2', 1), ('al2', 'p2', 'j1', 1);
INSERT INTO scheduled_jobs (id, user_id, print_job_id, printer_id, start_time, end_time)
    VALUES ('sj1', 'u1', 'j2', 'p1', 'a', 'b'), ('sj2', 'u1', 'j1', 'p2', 'a', 'b'), ('sj3', 'u1', 'j2', 'p2', 'a', 'b');
INSERT INTO maintenance_blocks (id, user_id, printer_id, start_time, end_time) VALUES ('mb1', 'u1', 'p1', 'a', 'b');
INSERT INTO print_queue (id, user_id, print_job_id) VALUES ('q1', 'u1', 'j1'), ('q2', 'u1', 'j2');
INSERT INTO batch_prints (id, user_id) VALUES ('b1', 'u1');
INSERT INTO batch_print_printers (id, batch_id, printer_id) VALUES ('bp1', 'b1', 'p1'), ('bp2', 'b1', 'p2');
INSERT INTO batch_print_jobs (id, batch_id, print_job_id) VALUES ('bj1', 'b1', 'j1'), ('bj2', 'b1', 'j2');
INSERT INTO postproduction (id, user_id, print_job_id) VALUES ('pp1', 'u1', 'j1');
)sql");
    }

    // Both arguments go into the SQL as written, so they must be a plain table name and a complete
    // condition with its own quotes.
    std::int64_t rows_of(const std::string& table, const std::string& where) {
        return db_.count("SELECT count(*) FROM " + table + " WHERE " + where);
    }

    // GoogleTest builds a new fixture object for each TEST_F, and with it a new SchemaDb, so the
    // delete of one test is not seen by the other.
    SchemaDb db_;
};

TEST_F(PrinterAndJobDeletion, DeletingAPrinterRemovesItsOwnRowsAndUnlinksTheRest) {
    db_.exec("DELETE FROM printers WHERE id = 'p1'");
    struct Gone {
        const char* table;
        const char* where;
    };
    // Rows are named by id, except in printer_status_log, where the insert gave none. sj1, tr1 and
    // al1 must go although their job j2 stays, because the printer link alone decides.
    const Gone gone[] = {
        {"printer_endpoints", "id = 'e1'"},     {"printer_monitor_config", "id = 'mc1'"},
        {"printer_telemetry", "id = 't1'"},     {"printer_status_log", "printer_id = 'p1'"},
        {"maintenance_log", "id = 'ml1'"},      {"maintenance_schedule", "id = 'ms1'"},
        {"failure_detections", "id = 'fd1'"},   {"timelapse_config", "id = 'tc1'"},
        {"timelapse_recordings", "id = 'tr1'"}, {"slicer_profiles", "id = 'sp1'"},
        {"autoprint_log", "id = 'al1'"},        {"scheduled_jobs", "id = 'sj1'"},
        {"maintenance_blocks", "id = 'mb1'"},   {"batch_print_printers", "id = 'bp1'"},
    };
    for (const auto& g : gone) EXPECT_EQ(rows_of(g.table, g.where), 0) << g.table;
    // Testing the id and the NULL together makes one count prove two things: the row survived and
    // its link was cleared. A deleted row and a row still naming p1 would both give 0.
    EXPECT_EQ(rows_of("print_jobs", "id = 'j1' AND printer_id IS NULL"), 1);
    EXPECT_EQ(rows_of("production_orders", "id = 'po1' AND printer_id IS NULL"), 1);
    // Two links end here: printer_id because p1 is gone, and profile_id because sp1 was deleted
    // along with p1.
    EXPECT_EQ(rows_of("slice_history", "id = 'sh1' AND printer_id IS NULL AND profile_id IS NULL"), 1);
    // The statement doesn't name p2, but its default profile was sp1, which belonged to p1. The
    // delete has to travel from printer to profile and then clear this column.
    EXPECT_EQ(rows_of("printers", "id = 'p2' AND default_profile_id IS NULL"), 1);
    EXPECT_EQ(rows_of("printer_telemetry", "id = 't2'"), 1);
    // sj2 names j1, the job of the deleted printer, yet its own printer is p2, so it stays.
    EXPECT_EQ(rows_of("scheduled_jobs", "id IN ('sj2', 'sj3')"), 2);
    EXPECT_EQ(rows_of("batch_print_printers", "id = 'bp2'"), 1);
}

TEST_F(PrinterAndJobDeletion, DeletingAJobRemovesQueueScheduleAndBatchRowsAndUnlinksTheRest) {
    db_.exec("DELETE FROM print_jobs WHERE id = 'j1'");
    EXPECT_EQ(rows_of("print_queue", "print_job_id = 'j1'"), 0);
    EXPECT_EQ(rows_of("scheduled_jobs", "print_job_id = 'j1'"), 0);
    EXPECT_EQ(rows_of("batch_print_jobs", "print_job_id = 'j1'"), 0);
    // The rows of j2 are the control: q2 gives 1, sj1 and sj3 give 2, and bj2 gives 1. No other
    // inserted row matches, so a total of 4 means that none was lost.
    EXPECT_EQ(rows_of("print_queue", "id = 'q2'") + rows_of("scheduled_jobs", "id IN ('sj1', 'sj3')") +
                  rows_of("batch_print_jobs", "id = 'bj2'"),
              4);
    EXPECT_EQ(rows_of("postproduction", "id = 'pp1' AND print_job_id IS NULL"), 1);
    // fd2, tr2 and al2 sit on p2 while naming j1. They record something about the printer too, so
    // they must stay with the job cleared.
    EXPECT_EQ(rows_of("failure_detections", "id = 'fd2' AND print_job_id IS NULL"), 1);
    EXPECT_EQ(rows_of("timelapse_recordings", "id = 'tr2' AND print_job_id IS NULL"), 1);
    EXPECT_EQ(rows_of("autoprint_log", "id = 'al2' AND print_job_id IS NULL"), 1);
}

TEST(WorkflowRuleDeletion, RemovesItsExecutionsOnly) {
    SchemaDb db;
    db.apply_range(1, kLastVersion);
    db.exec(
        "INSERT INTO workflow_rules (id, user_id, name, trigger_type, actions) VALUES "
        "('r1', 'u1', 'a', 'order_paid', '[]'), ('r2', 'u1', 'b', 'order_paid', '[]');"
        "INSERT INTO workflow_audit (id, user_id, rule_id, trigger_event, action_taken) VALUES "
        "('w1', 'u1', 'r1', 'e', 'a'), ('w2', 'u1', 'r2', 'e', 'a');"
        "DELETE FROM workflow_rules WHERE id = 'r1';");
    // Comparing the whole list catches both errors: w1 left behind, or w2 lost although its rule
    // r2 still exists.
    EXPECT_EQ(db.column("SELECT id FROM workflow_audit"), std::vector<std::string>{"w2"});
}

TEST(UpdatedAtTriggers, SetUpdatedAtOnceWithoutRecursing) {
    SchemaDb db;
    db.apply_range(1, kLastVersion);
    insert_fixture_rows(db, "u1");
    // Triggers are picked by their stored text. The fixed count below fails when one is added,
    // dropped or reworded so that it leaves the filter, instead of letting it go untested.
    const auto triggers = db.rows(
        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' AND sql LIKE '%AFTER UPDATE%' "
        "AND sql LIKE '%SET updated_at%' ORDER BY name");
    EXPECT_EQ(triggers.size(), 16u);
    for (const auto& trigger : triggers) {
        const std::string& table = trigger[1];
        // Tables without an id column are addressed by SQLite's rowid.
        const std::string key = has_column(db, table, "id") ? "id" : "rowid";
        // min() picks a single row even where a table holds several, so the expected number of
        // changes doesn't depend on how many rows the fixture made.
        const std::string row =
            "FROM \"" + table + "\" WHERE " + key + " = (SELECT min(" + key + ") FROM \"" + table + "\")";
        // In an empty table min() is NULL and the comparison matches nothing, so the update would
        // change no row. Stopping here names the table instead.
        ASSERT_EQ(db.count("SELECT count(*) " + row), 1) << table;
        // sqlite3_total_changes64 includes rows changed inside triggers, which sqlite3_changes
        // leaves out, so the difference shows the trigger's work as well.
        const auto before = sqlite3_total_changes64(db.handle());
        db.exec("UPDATE \"" + table + "\" SET updated_at = '2000-01-01 00:00:00' WHERE " + key + " = (SELECT min(" +
                key + ") FROM \"" + table + "\")");
        // One change by the statement and one by its trigger: a recursing trigger would add more.
        EXPECT_EQ(sqlite3_total_changes64(db.handle()) - before, 2) << trigger[0];
        // 0.01 of a day is 14.4 minutes, which leaves room for a slow run, while 2000-01-01 lies
        // thousands of days away. The comparison yields 1 or 0, which count reads as a number.
        EXPECT_EQ(db.count("SELECT abs(julianday(updated_at) - julianday('now')) < 0.01 " + row), 1) << trigger[0];
    }
}

}  // namespace
}  // namespace schema_test
