// The order, job and sales totals kept for the dashboard and the analytics figures: filled in by
// the migration for a file made by an earlier version (a restored backup), then kept by every
// write to orders, print jobs and sales, whatever statement makes it.
#include "schema_db.h"

#include <gtest/gtest.h>

namespace schema_test {
namespace {

// An amount in PLN; NULL (left out of sums) for a foreign one without a rate.
#define QV_PLN(amount, alias)                                                                                         \
    "(CASE WHEN " alias "currency = 'PLN' THEN " amount " WHEN " alias "fx_rate IS NOT NULL THEN " amount " * " alias \
    "fx_rate END)"
// True exactly where a foreign amount has no rate, which is where QV_PLN gives NULL, so a sum
// skips the amount while this flag counts the row. An order of 300 USD without a rate adds nothing
// to the złoty total and 1 to the unrated count; 200 EUR at 4.5 adds 900 and 0. The alias carries
// its own dot, as in "o.", and is an empty literal where the query names no table alias.
#define QV_UNRATED(alias) "(" alias "currency <> 'PLN' AND " alias "fx_rate IS NULL)"
// The UTC quarter hour of a stamp ("YYYY-MM-DD HH:MM"), empty for a stamp that is no date.
#define QV_QUARTER(stamp)                                                                       \
    "COALESCE(strftime('%Y-%m-%d %H:', " stamp ") || printf('%02d', CAST(strftime('%M', " stamp \
    ") AS INTEGER) / 15 * 15), '')"
// Two sums that agree up to the order they were added in.
#define QV_DIFFER(a, b) " (" a " IS NULL) <> (" b " IS NULL) OR abs(" a " - " b ") > 1e-9 "

// Keys where a kept figure differs from the one counted afresh from the rows (either side missing
// counts as a difference).
const char* const kMismatches[][2] = {
    {"orders by status",
     "SELECT count(*) FROM (SELECT user_id, status, COUNT(*) AS c FROM orders GROUP BY 1, 2) f "
     "FULL JOIN order_status_counts k USING (user_id, status) WHERE f.c IS NOT k.n"},
    {"jobs by status",
     "SELECT count(*) FROM (SELECT user_id, status, COUNT(*) AS c FROM print_jobs GROUP BY 1, 2) f "
     "FULL JOIN print_job_status_counts k USING (user_id, status) WHERE f.c IS NOT k.n"},
    {"orders by quarter",
     "SELECT count(*) FROM (SELECT o.user_id, " QV_QUARTER(
         "o.created_at") " AS quarter,"
                         " COUNT(*) AS c, TOTAL(" QV_PLN("o.total_amount", "o.") ") AS p, SUM(" QV_UNRATED(
                             "o.") ") AS u,"
                                   " TOTAL((SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND j.user_id = o.user_id)) AS fil"
                                   " FROM orders o WHERE o.status <> 'cancelled' AND typeof(o.created_at) = 'text' GROUP BY 1, 2) f"
                                   " FULL JOIN order_created_quarters k USING (user_id, quarter)"
                                   " WHERE f.c IS NOT k.n OR f.u IS NOT k.unrated_n OR" QV_DIFFER(
                                       "f.p", "k.pln_total") "OR" QV_DIFFER("f.fil", "k.job_filament")},
    {"orders by customer",
     "SELECT count(*) FROM (SELECT user_id, customer_name, COUNT(*) AS c FROM orders"
     " WHERE status <> 'cancelled' AND TRIM(customer_name) <> '' GROUP BY 1, 2) f"
     " FULL JOIN order_customer_counts k USING (user_id, customer_name) WHERE f.c IS NOT k.n"},
    {"orders by completion quarter",
     "SELECT count(*) FROM (SELECT user_id, " QV_QUARTER(
         "completed_at") " AS quarter, COUNT(*) AS c,"
                         " TOTAL(julianday(completed_at) - julianday(created_at)) AS d FROM orders"
                         " WHERE typeof(completed_at) = 'text' AND julianday(completed_at) - julianday(created_at) IS NOT NULL GROUP BY 1, 2) f"
                         " FULL JOIN order_completed_quarters k USING (user_id, quarter) WHERE f.c IS NOT k.n OR" QV_DIFFER(
                             "f.d", "k.days")},
    {"completed jobs by quarter",
     "SELECT count(*) FROM (SELECT user_id, " QV_QUARTER(
         "created_at") " AS quarter, COUNT(*) AS c,"
                       " TOTAL(filament_cost) AS fc, TOTAL(duration_minutes) AS m FROM print_jobs"
                       " WHERE status IN ('finished', 'archived') AND typeof(created_at) = 'text' GROUP BY 1, 2) f"
                       " FULL JOIN print_job_created_quarters k USING (user_id, quarter)"
                       " WHERE f.c IS NOT k.n OR" QV_DIFFER("f.fc", "k.filament_cost") "OR" QV_DIFFER("f.m",
                                                                                                      "k.minutes")},
    {"completed jobs by finishing quarter and printer",
     "SELECT count(*) FROM (SELECT user_id, " QV_QUARTER(
         "finished_at") " AS quarter, printer_id IS NOT NULL AS has_printer,"
                        " COALESCE(printer_id, '') AS printer_id, COUNT(*) AS c,"
                        " TOTAL(CASE WHEN actual_revenue IS NOT NULL THEN " QV_PLN(
                            "actual_revenue",
                            "") " ELSE total_cost * 1.3 END) AS r,"
                                " SUM(actual_revenue IS NOT NULL AND " QV_UNRATED(
                                    "") ") AS u, TOTAL(total_cost) AS tc, TOTAL(duration_minutes) AS m FROM print_jobs"
                                        " WHERE status IN ('finished', 'archived') AND typeof(finished_at) = 'text' GROUP BY 1, 2, 3, 4) f"
                                        " FULL JOIN print_job_finished_quarters k USING (user_id, quarter, has_printer, printer_id)"
                                        " WHERE f.c IS NOT k.n OR f.u IS NOT k.unrated_n OR" QV_DIFFER(
                                            "f.r", "k.revenue") "OR" QV_DIFFER("f.tc",
                                                                               "k.cost") "OR" QV_DIFFER("f.m",
                                                                                                        "k.minutes")},
    {"printer earnings",
     "SELECT count(*) FROM (SELECT user_id, printer_id, COUNT(*) AS c,"
     " TOTAL(CASE WHEN actual_revenue IS NOT NULL THEN " QV_PLN(
         "actual_revenue",
         "") " ELSE catalog_price * quantity END) AS r"
             " FROM print_jobs WHERE status IN ('finished', 'archived') AND printer_id IS NOT NULL GROUP BY 1, 2) f"
             " FULL JOIN printer_job_earnings k USING (user_id, printer_id) WHERE f.c IS NOT k.n OR" QV_DIFFER(
                 "f.r", "k.revenue")},
    {"sales by hour",
     "SELECT count(*) FROM (SELECT user_id, strftime('%Y-%m-%d %H', sold_at) AS hour, COUNT(*) AS c,"
     " TOTAL(total_price + corrections_gross) AS r, TOTAL(total_price + corrections_gross - total_cost) AS m FROM sales WHERE typeof(sold_at) = 'text' AND hour IS NOT NULL GROUP BY 1, 2) f"
     " FULL JOIN sales_hour_totals k USING (user_id, hour)"
     " WHERE f.c IS NOT k.n OR" QV_DIFFER("f.r", "k.revenue") "OR" QV_DIFFER("f.m", "k.margin")},
    {"sales by channel",
     "SELECT count(*) FROM (SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other') AS channel, COUNT(*) AS c,"
     " TOTAL(total_price + corrections_gross) AS r, TOTAL(total_cost) AS tc FROM sales GROUP BY 1, 2) f"
     " FULL JOIN sales_channel_totals k USING (user_id, channel)"
     " WHERE f.c IS NOT k.n OR" QV_DIFFER("f.r", "k.revenue") "OR" QV_DIFFER("f.tc", "k.cost")},
    {"bookkeeping rows left",
     "SELECT (SELECT count(*) FROM order_total_moves) + (SELECT count(*) FROM print_job_total_moves)"
     " + (SELECT count(*) FROM sale_total_moves)"},
};

// Runs each comparison and wants zero differing keys. The FULL JOIN keeps keys found on one side
// only, and IS NOT treats the NULL of the missing side as a value, so a total without rows and
// rows without a total both count. A kept row whose count has fallen to 0 is therefore a mismatch
// too: the fresh side has no such group, and NULL IS NOT 0 is true. Totals must delete a key when
// its last row goes. The last query wants the three tables of pending moves empty once a statement
// has finished.
void expect_kept(SchemaDb& db, const std::string& after) {
    // EXPECT rather than ASSERT lets the remaining comparisons run after a failure, so one run
    // shows every total that a write has upset. The text in "after" serves only to name that
    // write.
    for (const auto& [what, sql] : kMismatches) EXPECT_EQ(db.count(sql), 0) << what << " after " << after;
}

// Covers both ways a total comes about: counted by the migration from rows already present, then
// adjusted by each later write. The comparisons against a fresh count are the main check, and the
// literal figures in the middle pin down what that count should be.
TEST(AnalyticsTotals, FilledForAnEarlierFileAndKeptByEveryWrite) {
    SchemaDb db;
    // Stops at version 6 so that the rows below are in place before version 7 brings in the
    // totals. Inserted after it, they would exercise the upkeep on writes and leave the initial
    // fill untested.
    db.apply_range(1, 6);
    // Both stamp forms, a written offset, a stamp that is no date, foreign and missing rates,
    // a cancelled order, blank and repeated customers, a job without a printer, another account.
    db.exec(
        "PRAGMA foreign_keys = ON;"
        "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'one', 'x'), ('u2', 'two', 'x');"
        "INSERT INTO printers (id, user_id, name) VALUES ('p1', 'u1', 'Alpha'), ('p2', 'u1', 'Beta'), ('p3', 'u2', 'Other');"
        "INSERT INTO orders (id, user_id, customer_name, status, total_amount, currency, fx_rate, created_at, completed_at) VALUES"
        " ('o1', 'u1', 'Anna', 'new', 10.005, 'PLN', NULL, '2026-03-10 10:00:00', NULL),"
        " ('o2', 'u1', 'Anna', 'completed', 200, 'EUR', 4.5, '2026-03-10T08:00:00.000Z', '2026-03-12 08:00:00'),"
        " ('o3', 'u1', 'Bob', 'cancelled', 500, 'PLN', NULL, '2026-03-11 09:00:00', '2026-03-11T10:00:00.000Z'),"
        " ('o4', 'u1', '  ', 'in_progress', 300, 'USD', NULL, '2026-03-09T23:30:00-05:00', NULL),"
        " ('o5', 'u1', 'Cezary', 'new', 70, 'PLN', NULL, 'no date', 'never'),"
        " ('o6', 'u2', 'Anna', 'new', 9999, 'PLN', NULL, '2026-03-10 10:00:00', '2026-03-10 12:00:00');"
        "INSERT INTO print_jobs (id, user_id, printer_id, order_id, status, created_at, finished_at, filament_cost, duration_minutes,"
        " total_cost, catalog_price, quantity, actual_revenue, currency, fx_rate) VALUES"
        " ('j1', 'u1', 'p1', 'o1', 'finished', '2026-03-10 08:00:00', '2026-03-10T12:44:59.999Z', 1.005, 120, 200, 50, 2, NULL, 'PLN', NULL),"
        " ('j2', 'u1', NULL, 'o2', 'archived', '2026-03-02T10:00:00.000Z', '2026-03-03 10:00:00', 2.5, 60, 100, 0, 1, 100, 'EUR', 4),"
        " ('j3', 'u1', 'p2', 'o2', 'queued', '2026-03-02 10:00:00', NULL, 7, 30, 10, 5, 1, NULL, 'PLN', NULL),"
        " ('j4', 'u1', 'p2', NULL, 'finished', 'garbage', 'garbage', 3, 45, 10.005, 1.005, 3, 300, 'USD', NULL),"
        " ('j5', 'u2', 'p3', 'o6', 'finished', '2026-03-10 10:00:00', '2026-03-10 12:00:00', 900, 600, 900, 1, 1, 5000, 'PLN', NULL);"
        "INSERT INTO sales (id, user_id, channel, total_price, total_cost, sold_at) VALUES"
        " ('s1', 'u1', 'allegro', 500, 300, '2026-03-10 10:15:00'),"
        " ('s2', 'u1', ' allegro ', 10.005, 5, '2026-03-10T10:45:00.000Z'),"
        " ('s3', 'u1', '', 80, 100, '2026-03-10T23:30:00-05:00'),"
        " ('s4', 'u1', NULL, 20, 0, 'no date'),"
        " ('s5', 'u2', 'etsy', 0, 10, '2026-03-10 10:20:00');");
    // Version 7 has to count every row inserted above by itself, since no write follows it before
    // the first comparison.
    db.apply(7);
    // The figures expected next, worked through: o2 is 200 × 4.5 = 900, and its filament is 2.5 +
    // 7 = 9.5, because the queued job j3 counts there as well as j2. o4, stamped 23:30 at -05:00
    // on the 9th, falls at 04:30 UTC on the 10th. For the jobs, j2 recorded 100 EUR at rate 4,
    // which gives 400. j1 has no recorded revenue, so its cost of 200 is multiplied by 1.3 to give
    // 260. Its minute 44 becomes 44 / 15 * 15 = 30 in whole numbers. j3 is absent there because it
    // is not finished.
    expect_kept(db, "the migration");
    // The figures themselves, so that agreement is not agreement on nothing: the cancelled order
    // is left out, the euro order counts at its rate with its jobs' filament, the dollar order
    // without a rate is counted apart and adds nothing as złoty, a written offset counts at the
    // instant it names, the stamp that is no date counts in no quarter.
    EXPECT_EQ(db.rows("SELECT quarter, n, pln_total, unrated_n, job_filament FROM order_created_quarters"
                      " WHERE user_id = 'u1' ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"", "1", "70.0", "0", "0.0"},
                                                     {"2026-03-10 04:30", "1", "0.0", "1", "0.0"},
                                                     {"2026-03-10 08:00", "1", "900.0", "0", "9.5"},
                                                     {"2026-03-10 10:00", "1", "10.005", "0", "1.005"}}));
    // The dollar job's recorded revenue is left out the same way, not estimated from its cost; a
    // job finished at 12:44:59.999 is the quarter from 12:30.
    EXPECT_EQ(
        db.column("SELECT quarter || '|' || n || ':' || revenue || ':' || unrated_n FROM print_job_finished_quarters"
                  " WHERE user_id = 'u1' ORDER BY quarter"),
        (std::vector<std::string>{"|1:0.0:1", "2026-03-03 10:00|1:400.0:0", "2026-03-10 12:30|1:260.0:0"}));
    // The hour 10 holds s1 and s2, 500 + 10.005 = 510.005, although their stamps are written in
    // different forms. s3, at 23:30 with offset -05:00, lands in hour 04 of the next day. s4 has a
    // stamp that is no date, so strftime gives NULL and the sale is in no hour at all. This
    // differs from the quarter tables, which keep such rows under an empty key.
    EXPECT_EQ(
        db.column(
            "SELECT hour || ':' || n || ':' || revenue FROM sales_hour_totals WHERE user_id = 'u1' ORDER BY hour"),
        (std::vector<std::string>{"2026-03-10 10:2:510.005", "2026-03-11 04:1:80.0"}));
    // Channels are trimmed before grouping, so ' allegro ' joins 'allegro'. An empty and a NULL
    // channel both become 'other', which makes s3 and s4 the two counted there. s4 counts here
    // despite having no hour, because this total ignores the stamp.
    EXPECT_EQ(db.column("SELECT channel || ':' || n FROM sales_channel_totals WHERE user_id = 'u1' ORDER BY channel"),
              (std::vector<std::string>{"allegro:2", "other:2"}));
    // Both accounts are listed, ordered by account first, so the second "Anna" is the customer of
    // u2 and is not merged with the one of u1. Bob is missing because his only order is cancelled,
    // and the order with a blank name is left out.
    EXPECT_EQ(db.column("SELECT customer_name || ':' || n FROM order_customer_counts ORDER BY user_id, customer_name"),
              (std::vector<std::string>{"Anna:2", "Cezary:1", "Anna:1"}));

    // The writes build on one another, so their order matters. o7 is renamed to o7b before j6 is
    // attached to it, j2 is moved to o1 before o1 is deleted, and o5 and j4 are moved to u2 before
    // that account goes. Several change which key a row belongs to, so the old key must lose
    // exactly what the new one gains. Others only switch between rated and unrated: giving j4 the
    // rate 3.9512 turns nothing into 300 × 3.9512 = 1185.36 and takes it off the unrated count,
    // and the next write reverses both.
    const char* const writes[][2] = {
        {"an order added",
         "INSERT INTO orders (id, user_id, customer_name, total_amount, currency, fx_rate, created_at)"
         " VALUES ('o7', 'u1', 'Bob', 49.99, 'EUR', 4.3, '2026-03-12T09:00:00.000Z')"},
        {"an order cancelled", "UPDATE orders SET status = 'cancelled' WHERE id = 'o1'"},
        {"an order restored", "UPDATE orders SET status = 'new' WHERE id = 'o1'"},
        {"an order's amount, rate and customer changed",
         "UPDATE orders SET total_amount = 0.1, fx_rate = NULL, customer_name = 'Dana' WHERE id = 'o2'"},
        {"an order without a rate given its rate", "UPDATE orders SET fx_rate = 3.9512 WHERE id = 'o4'"},
        {"a job without a rate given its rate", "UPDATE print_jobs SET fx_rate = 3.9512 WHERE id = 'j4'"},
        {"a job's rate taken away again", "UPDATE print_jobs SET fx_rate = NULL WHERE id = 'j4'"},
        {"an order moved to another day and completed",
         "UPDATE orders SET created_at = '2026-02-01 10:00:00', completed_at = '2026-03-01T10:00:00.000Z' WHERE id = 'o4'"},
        {"an order moved to another account", "UPDATE orders SET user_id = 'u2' WHERE id = 'o5'"},
        {"an order's id changed", "UPDATE orders SET id = 'o7b' WHERE id = 'o7'"},
        {"a job added to an order",
         "INSERT INTO print_jobs (id, user_id, printer_id, order_id, status, created_at, finished_at, filament_cost, total_cost)"
         " VALUES ('j6', 'u1', 'p1', 'o7b', 'finished', '2026-03-12 10:00:00', '2026-03-12 11:00:00', 0.2, 0.3)"},
        {"a job finished",
         "UPDATE print_jobs SET status = 'finished', finished_at = '2026-03-13 10:00:00' WHERE id = 'j3'"},
        {"a job's costs and revenue changed",
         "UPDATE print_jobs SET filament_cost = 0.7, total_cost = 1.005, actual_revenue = NULL, catalog_price = 3.3 WHERE id = 'j1'"},
        {"a job moved to another order", "UPDATE print_jobs SET order_id = 'o1' WHERE id = 'j2'"},
        {"a job moved to another printer and account",
         "UPDATE print_jobs SET printer_id = 'p3', user_id = 'u2' WHERE id = 'j4'"},
        {"a printer deleted", "DELETE FROM printers WHERE id = 'p2'"},
        {"a job deleted", "DELETE FROM print_jobs WHERE id = 'j6'"},
        {"an order with jobs deleted", "DELETE FROM orders WHERE id = 'o1'"},
        {"a sale added",
         "INSERT INTO sales (id, user_id, channel, total_price, total_cost) VALUES ('s6', 'u1', 'b2b', 0.1, 0.2)"},
        {"a sale moved in time and channel",
         "UPDATE sales SET sold_at = '2026-03-12T00:59:59.999Z', channel = 'etsy' WHERE id = 's1'"},
        {"a sale's amounts changed", "UPDATE sales SET total_price = 0.2, total_cost = 0.1 WHERE id = 's2'"},
        {"a counted sale's invoice corrected", "UPDATE sales SET corrections_gross = -250.5 WHERE id = 's1'"},
        {"a sale deleted", "DELETE FROM sales WHERE id = 's3'"},
        {"an account deleted", "DELETE FROM users WHERE id = 'u2'"},
    };
    // Some of these statements reach totals of another table. Adding j6 has to raise the filament
    // kept for the quarter of order o7b by 0.2, and changing the filament cost of j1 has to alter
    // the quarter of o1. Whatever a foreign key action does to the jobs of a deleted printer or
    // order must show in the totals as well.
    for (const auto& [what, sql] : writes) {
        db.exec(sql);
        // Comparing after each write names the statement that broke a total, and keeps two
        // opposite errors from cancelling out before anyone looks.
        expect_kept(db, what);
    }
    // The comparisons above would also pass if the account's rows and totals had both stayed
    // behind, so this looks at the totals directly. By now u2 had its own rows as well as o5 and
    // j4, moved to it earlier. The three counts cannot be negative, so a sum of 0 means that each
    // table is empty for the account, without even a row of zeros.
    EXPECT_EQ(db.count("SELECT (SELECT count(*) FROM order_created_quarters WHERE user_id = 'u2') +"
                       " (SELECT count(*) FROM print_job_finished_quarters WHERE user_id = 'u2') +"
                       " (SELECT count(*) FROM sales_channel_totals WHERE user_id = 'u2')"),
              0);
}

}  // namespace
}  // namespace schema_test
