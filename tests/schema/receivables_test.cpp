// The paid totals and receivable counts kept beside the documents: filled in by the migration for
// a file made by an earlier version (a restored backup), then kept by every write to documents and
// payments, whatever statement makes it.
#include "schema_db.h"

#include <gtest/gtest.h>

namespace schema_test {
namespace {

// Rows where a kept figure differs from the one counted afresh from documents and payments.
const char* const kMismatches[][2] = {
    {"paid totals",
     "SELECT count(*) FROM documents d WHERE d.paid_total <> "
     "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = d.id AND p.user_id = d.user_id), 0)"},
    {"corrections",
     "SELECT count(*) FROM documents d WHERE d.corrections_gross <> COALESCE((SELECT round(SUM(k.total_gross), 2) FROM documents k "
     "WHERE k.original_invoice_id = d.id AND k.user_id = d.user_id AND k.doc_type = 'FK' "
     "AND k.status NOT IN ('draft', 'cancelled', 'received')), 0)"},
    {"counts by due date",
     "SELECT count(*) FROM (SELECT user_id, due_date, COUNT(*) AS c, SUM(open_cents) AS s FROM open_receivables GROUP BY 1, 2) f "
     "FULL JOIN receivable_days r USING (user_id, due_date) WHERE f.c IS NOT r.open_count OR f.s IS NOT r.open_cents"},
    {"counts by customer",
     "SELECT count(*) FROM (SELECT user_id, customer, COUNT(*) AS c, MIN(due_date || ' ' || id) AS m, SUM(open_cents) AS s, "
     "COALESCE(SUM(CASE WHEN due_day IS NULL THEN open_cents END), 0) AS u, (SELECT r.counterparty_name FROM open_receivables r "
     "WHERE r.user_id = o.user_id AND r.customer = o.customer ORDER BY r.due_date || ' ' || r.id LIMIT 1) AS n "
     "FROM open_receivables o GROUP BY 1, 2) f FULL JOIN receivable_customers r USING (user_id, customer) "
     "WHERE f.c IS NOT r.open_count OR f.m IS NOT r.first_due OR f.s IS NOT r.open_cents OR f.u IS NOT r.undated_cents "
     "OR f.n IS NOT r.first_name"},
    {"counts by customer and day",
     "SELECT count(*) FROM (SELECT user_id, customer, due_day, COUNT(*) AS c, SUM(open_cents) AS s FROM open_receivables "
     "WHERE due_day IS NOT NULL GROUP BY 1, 2, 3) f FULL JOIN receivable_customer_days r USING (user_id, customer, due_day) "
     "WHERE f.c IS NOT r.open_count OR f.s IS NOT r.open_cents"},
    {"documents by type",
     "SELECT count(*) FROM (SELECT user_id, doc_type, COUNT(*) AS c FROM documents GROUP BY 1, 2) f "
     "FULL JOIN document_type_counts r USING (user_id, doc_type) WHERE f.c IS NOT r.n"},
    {"bookkeeping that stores rows",
     "SELECT count(*) FROM sqlite_master WHERE name IN ('receivable_moves', 'document_paid_refresh') AND type <> 'view'"},
};

void expect_kept(SchemaDb& db, const std::string& after) {
    // Each query counts disagreements, so 0 means that the stored figures match a fresh count. The
    // FULL JOIN also finds a group present on one side only, and IS NOT compares NULL as a value:
    // a stored count of 3 with no documents behind it is NULL against 3 and is reported. The last
    // query instead counts objects of those two names that are not views.
    for (const auto& [what, sql] : kMismatches) EXPECT_EQ(db.count(sql), 0) << what << " after " << after;
}

TEST(ReceivableCounts, FilledForAnEarlierFileAndKeptByEveryWrite) {
    SchemaDb db;
    // Stopping at version 6 puts the rows in before version 7 brings the kept figures, so the
    // migration has to work them out from existing data.
    db.apply_range(1, 6);
    // Several rows are there for what they must not do. p4 belongs to u2 but names a document of
    // u1, and p5 names a document that doesn't exist until d6 is renamed below. d5 has a due date
    // that is no date, and d2 has a gross with half a cent.
    db.exec(
        "PRAGMA foreign_keys = ON;"
        "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'one', 'x'), ('u2', 'two', 'x');"
        "INSERT INTO documents (id, user_id, doc_type, doc_number, status, due_date, counterparty_name, sale_id, total_gross,"
        " currency, fx_rate) VALUES"
        " ('d1', 'u1', 'FV', '1', 'issued', '2026-01-10', 'Alfa', NULL, 100, 'PLN', NULL),"
        " ('d2', 'u1', 'FV', '2', 'issued', '2026-01-10', '', NULL, 10.005, 'PLN', NULL),"
        " ('d3', 'u1', 'PRO', '3', 'issued', '2026-01-05', 'Beta', NULL, 20, 'EUR', 4.3),"
        " ('d4', 'u1', 'PZ', '4', 'issued', NULL, 'Beta', NULL, 20, 'PLN', NULL),"
        " ('d5', 'u2', 'FV', '5', 'issued', 'no date', NULL, NULL, 70, 'PLN', NULL),"
        " ('d6', 'u1', 'FV', '6', 'paid', '2026-02-01', 'Alfa', NULL, 30, 'PLN', NULL),"
        " ('d9', 'u1', 'FV', '9', 'issued', '2026-01-07', 'Euro', NULL, 50, 'EUR', NULL);"
        "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES"
        " ('p1', 'u1', 'd1', 40, 'cash', '2026-01-01', 'u1'), ('p2', 'u1', 'd1', 60, 'cash', '2026-01-02', 'u1'),"
        " ('p3', 'u1', 'd2', 10, 'cash', '2026-01-02', 'u1'), ('p4', 'u2', 'd3', 5, 'cash', '2026-01-02', 'u2'),"
        " ('p5', 'u1', 'gone', 7, 'cash', '2026-01-02', 'u1');");
    // d1 leaves the receivables because 40 + 60 covers its 100, while the 0.005 left on d2 counts
    // as one cent. d4 and d6 are not counted either, the one for its type, the other for its
    // status.
    db.apply(7);
    expect_kept(db, "the migration");
    // d1 is paid in full, d2 keeps a cent, the other account's payment does not count for d3.
    EXPECT_EQ(db.column("SELECT id || ':' || paid_total FROM documents ORDER BY id"),
              (std::vector<std::string>{"d1:100.0", "d2:10.0", "d3:0.0", "d4:0.0", "d5:0.0", "d6:0.0", "d9:0.0"}));
    // d9 is in euros without a rate: it has no PLN amount to count, and is not counted as PLN. The pro
    // forma d3 asks for a payment and is owed nothing: its invoice would be the receivable.
    EXPECT_EQ(
        db.column(
            "SELECT due_date || ':' || open_count || ':' || open_cents FROM receivable_days ORDER BY user_id, due_date"),
        (std::vector<std::string>{"2026-01-10:1:1", "no date:1:7000"}));

    // The writes run in this order on one database, and later ones build on earlier ones. p1 is
    // lowered to 30 and p2 moved away, so the later payment of 70 brings d1 to exactly 100. k1 and
    // k2 are created on d1 before one is cancelled and the other moved to d3. Inserting or
    // reordering an entry can change the figures checked after the loop.
    const char* const writes[][2] = {
        {"a payment added",
         "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by)"
         " VALUES ('p6', 'u1', 'd3', 10, 'online', '2026-01-03', 'u1')"},
        {"a payment edited", "UPDATE payments SET amount = 30 WHERE id = 'p1'"},
        {"a payment moved", "UPDATE payments SET invoice_id = 'd6' WHERE id = 'p2'"},
        {"a payment deleted", "DELETE FROM payments WHERE id = 'p3'"},
        {"a status changed", "UPDATE documents SET status = 'issued' WHERE id = 'd6'"},
        {"an edit outside the kept figures",
         "UPDATE documents SET notes = 'checked', status = status, paid_total = paid_total WHERE id = 'd1'"},
        {"a payment written again as it was",
         "UPDATE payments SET amount = amount, invoice_id = invoice_id WHERE id = 'p1'"},
        {"the customer's first receivable paid in full",
         "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by)"
         " VALUES ('p8', 'u1', 'd1', 70, 'cash', '2026-01-03', 'u1')"},
        {"that payment taken back", "DELETE FROM payments WHERE id = 'p8'"},
        {"a document corrected",
         "UPDATE documents SET total_gross = 55, due_date = '2025-12-01', counterparty_name = 'Gamma' WHERE id = 'd1'"},
        {"a correction issued",
         "INSERT INTO documents (id, user_id, doc_type, doc_number, status, original_invoice_id, total_gross) VALUES"
         " ('k1', 'u1', 'FK', 'K1', 'issued', 'd1', -20), ('k2', 'u1', 'FK', 'K2', 'draft', 'd1', -5)"},
        {"a draft correction issued", "UPDATE documents SET status = 'issued' WHERE id = 'k2'"},
        {"a correction cancelled", "UPDATE documents SET status = 'cancelled' WHERE id = 'k1'"},
        {"a correction moved to another invoice", "UPDATE documents SET original_invoice_id = 'd3' WHERE id = 'k2'"},
        {"a correction deleted", "DELETE FROM documents WHERE id = 'k1'"},
        {"an invoice after its correction",
         "INSERT INTO documents (id, user_id, doc_type, doc_number, status, original_invoice_id, total_gross) VALUES"
         " ('k3', 'u1', 'FK', 'K3', 'issued', 'd8', -3);"
         "INSERT INTO documents (id, user_id, doc_type, doc_number, status, due_date, counterparty_name, total_gross)"
         " VALUES ('d8', 'u1', 'FV', '8', 'issued', '2026-01-21', 'Alfa', 12)"},
        {"a currency changed", "UPDATE documents SET currency = 'PLN' WHERE id = 'd3'"},
        {"a rate taken late", "UPDATE documents SET fx_rate = 4.25, fx_rate_date = '2026-01-02' WHERE id = 'd9'"},
        {"a type changed", "UPDATE documents SET doc_type = 'PRO', due_date = '2026-03-01' WHERE id = 'd4'"},
        {"an id changed", "UPDATE documents SET id = 'gone' WHERE id = 'd6'"},
        {"a document moved to another account", "UPDATE documents SET user_id = 'u2' WHERE id = 'd2'"},
        {"a document deleted", "DELETE FROM documents WHERE id = 'd3'"},
        {"a document after its payments",
         "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by)"
         " VALUES ('p7', 'u1', 'd7', 5, 'cash', '2026-01-04', 'u1');"
         "INSERT INTO documents (id, user_id, doc_type, doc_number, status, due_date, counterparty_name, total_gross)"
         " VALUES ('d7', 'u1', 'FV', '7', 'issued', '2026-01-20', 'Alfa', 9)"},
        {"an invoice without a due date",
         "INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, due_date, counterparty_name, total_gross)"
         " VALUES ('d10', 'u1', 'FV', '10', 'issued', '2026-01-15', NULL, 'Delta', 40),"
         " ('d11', 'u1', 'FV', '11', 'issued', '2026-01-16', '', 'Delta', 2)"},
        {"its issue date changed", "UPDATE documents SET issue_date = '2026-01-14' WHERE id = 'd10'"},
        {"a pro forma made a receivable's type", "UPDATE documents SET doc_type = 'PRO' WHERE id = 'd11'"},
        {"an account deleted", "DELETE FROM users WHERE id = 'u2'"},
    };
    // Checking after each write, not just at the end, names the write that broke a figure and
    // stops a later one from hiding the error. Renaming d6 to 'gone', for example, must at once
    // bring in the 7 of p5, since the fresh count finds payments by the document's current id.
    for (const auto& [what, sql] : writes) {
        db.exec(sql);
        expect_kept(db, what);
    }
    // p7 was stored before its document, so d7 has to collect the 5 when it is inserted. Its gross
    // of 9 then leaves 4 open, the 400 cents in the next check.
    EXPECT_EQ(db.count("SELECT paid_total FROM documents WHERE id = 'd7'"), 5);
    // Without a due date an invoice is due at its issue date; a pro forma never counts.
    EXPECT_EQ(db.column("SELECT due_date || ':' || open_cents FROM receivable_days WHERE user_id = 'u1'"
                        " AND due_date BETWEEN '2026-01-14' AND '2026-01-20'"),
              (std::vector<std::string>{"2026-01-14:4000", "2026-01-20:400"}));
    // The correction k3 of -3 was also there first: 12 - 3 gives 9. This reads the view's own
    // gross, which the comparison queries don't look at.
    EXPECT_EQ(db.column("SELECT id || ':' || gross FROM open_receivables WHERE id = 'd8'"),
              std::vector<std::string>{"d8:9.0"});
    // 50 euros at 4.25 are 212.50, or 21250 cents. Before the rate was set, this due date had no
    // row at all.
    EXPECT_EQ(db.count("SELECT open_cents FROM receivable_days WHERE user_id = 'u1' AND due_date = '2026-01-07'"),
              21250)
        << "the euro invoice counted at the rate it took";
    // Counts can't be negative, so a sum of 0 means that each is 0. The comparison queries alone
    // would accept documents of u2 left behind together with their figures; this check doesn't. u2
    // held d5 and also d2, moved to it earlier.
    EXPECT_EQ(db.count("SELECT count(*) FROM receivable_days WHERE user_id = 'u2'") +
                  db.count("SELECT count(*) FROM receivable_customers WHERE user_id = 'u2'") +
                  db.count("SELECT count(*) FROM document_type_counts WHERE user_id = 'u2'"),
              0);
}

// Corrections stored before held the corrected state: the migration turns each into its change
// against the state it corrects (the newest earlier counted correction, else the invoice), and the
// invoice is owed its gross with those changes.
TEST(ReceivableCounts, EarlierCorrectionsBecomeTheirDifferences) {
    SchemaDb db;
    // Version 6 still stores a correction as the state after it, so the rows below hold full
    // amounts, not changes.
    db.apply_range(1, 6);
    // k8 and k7 are issued one after the other with the draft kd between them, which shows that a
    // draft is passed over as a base. kx names no invoice, so it has nothing to be compared with
    // and keeps its amounts.
    db.exec(
        "INSERT INTO users (id, username, password_hash) VALUES ('u1', 'one', 'x');"
        "INSERT INTO documents (id, user_id, doc_type, doc_number, status, due_date, counterparty_name, original_invoice_id,"
        " total_net, total_vat, total_gross, created_at) VALUES"
        " ('fv', 'u1', 'FV', 'FV/001', 'issued', '2026-01-10', 'Alfa', NULL, 184.3, 42.39, 226.69, '2026-01-01T10:00:00.000Z'),"
        " ('k8', 'u1', 'FK', 'FK/001', 'issued', NULL, 'Alfa', 'fv', 147.44, 33.91, 181.35, '2026-01-02T10:00:00.000Z'),"
        " ('kd', 'u1', 'FK', 'FK/002', 'draft', NULL, 'Alfa', 'fv', 18.43, 4.24, 22.67, '2026-01-03T10:00:00.000Z'),"
        " ('k7', 'u1', 'FK', 'FK/003', 'issued', NULL, 'Alfa', 'fv', 129.01, 29.67, 158.68, '2026-01-04T10:00:00.000Z'),"
        " ('kx', 'u1', 'FK', 'FK/004', 'issued', NULL, 'Alfa', NULL, 10, 2.3, 12.3, '2026-01-05T10:00:00.000Z');"
        "INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES"
        " ('p1', 'u1', 'fv', 100, 'cash', '2026-01-02', 'u1');");
    // Differences have to be taken between the amounts as stored before the migration. k8 becomes
    // 181.35 - 226.69 = -45.34, and k7 becomes 158.68 - 181.35 = -22.67. Were k7 measured against
    // the already converted k8, it would come out as 204.02. The draft kd is converted as well,
    // also against k8: 22.67 - 181.35 = -158.68.
    db.apply(7);
    expect_kept(db, "the migration");
    EXPECT_EQ(
        db.column("SELECT id || ':' || total_net || ':' || total_vat || ':' || total_gross FROM documents ORDER BY id"),
        (std::vector<std::string>{"fv:184.3:42.39:226.69", "k7:-18.43:-4.24:-22.67", "k8:-36.86:-8.48:-45.34",
                                  "kd:-129.01:-29.67:-158.68", "kx:10.0:2.3:12.3"}));
    // -45.34 and -22.67 add up to -68.01. The draft's -158.68 is converted but not counted.
    EXPECT_EQ(db.column("SELECT corrections_gross FROM documents WHERE id = 'fv'"), std::vector<std::string>{"-68.01"});
    // 226.69 - 68.01 gives 158.68, the state k7 held before the migration, so the invoice ends
    // where its last issued correction put it. The payment of 100 leaves 58.68.
    EXPECT_EQ(db.column("SELECT gross || ':' || remaining FROM open_receivables WHERE id = 'fv'"),
              std::vector<std::string>{"158.68:58.68"});
}

}  // namespace
}  // namespace schema_test
