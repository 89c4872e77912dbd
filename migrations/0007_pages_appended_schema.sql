-- Version 7: tables, columns, indexes and triggers that the pages need after
-- version 6 was released. Versions 1 to 6 are in users' databases and never
-- change (migrations/released.sha384 pins them); every later change goes into
-- a fragment of the newest unreleased version, one file per subsystem.
-- The audit log admits "generate_next", the entry a recurring order writes
-- when it generates its next order. A CHECK list cannot be altered in place,
-- so the table is rebuilt: new table under a temporary name, rows copied
-- unchanged, old table dropped, new table renamed, indexes made again. The
-- accounts' trigger that names the table goes first and is made again after
-- (the rename refuses to run while a trigger names a table that is gone).
DROP TRIGGER IF EXISTS trg_user_delete_audit_log;

CREATE TABLE IF NOT EXISTS audit_log_rebuild (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module TEXT NOT NULL,
    record_id TEXT,
    operation TEXT NOT NULL CHECK (operation IN ('create', 'update', 'delete', 'login', 'login_failed', 'logout', 'generate_next')),
    changed_fields TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

INSERT INTO audit_log_rebuild (id, user_id, module, record_id, operation, changed_fields, created_at)
SELECT id, user_id, module, record_id, operation, changed_fields, created_at FROM audit_log;

DROP TABLE audit_log;
ALTER TABLE audit_log_rebuild RENAME TO audit_log;

CREATE INDEX IF NOT EXISTS idx_audit_log_user ON audit_log(user_id, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_log_module ON audit_log(module, record_id);
CREATE INDEX IF NOT EXISTS idx_audit_log_user_id_v2 ON audit_log(user_id);

CREATE TRIGGER IF NOT EXISTS trg_user_delete_audit_log
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM audit_log WHERE user_id = OLD.id;
END;
-- The print jobs and production orders pages read the newest rows first, both stored time forms
-- compared as instants, and stop at the page's last one: the rowid every index ends in breaks
-- ties, so no sort of the matches is needed.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_instant ON print_jobs(user_id, julianday(created_at));
CREATE INDEX IF NOT EXISTS idx_production_orders_user_instant ON production_orders(user_id, julianday(created_at));

-- The material cost of a month's finished jobs, answered from the index alone.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_finished_cost ON print_jobs(user_id, status, finished_at, filament_cost);

-- The schedule's day grid: a printer's planned and running orders that end on or after a day,
-- found without passing over the orders it finished before.
CREATE INDEX IF NOT EXISTS idx_production_orders_printer_open_end ON production_orders(user_id, printer_id,
    julianday(COALESCE(scheduled_end, scheduled_start))) WHERE status IN ('planned', 'in_progress');
-- A recorded optimisation run is undecided (NULL) until someone accepts or dismisses it, and the
-- run keeps that decision, so the history reads the same after a reload. Runs recorded before
-- keep what the history showed of them: accepted, else dismissed.
ALTER TABLE agent_history ADD COLUMN decision TEXT CHECK (decision IN ('accepted', 'dismissed'));
UPDATE agent_history SET decision = CASE WHEN accepted = 1 THEN 'accepted' ELSE 'dismissed' END;
-- Indexes for the analytics figures and the dashboard, so that each reads its
-- window or its index entries instead of the account's whole tables.

-- The jobs of an order. Only linked jobs are in it, so the many jobs without an
-- order never make a look-up by order seem dearer than reading every job.
CREATE INDEX IF NOT EXISTS idx_print_jobs_order_linked ON print_jobs(order_id, user_id) WHERE order_id IS NOT NULL;
-- Orders completed in a window (fulfilment time).
CREATE INDEX IF NOT EXISTS idx_orders_user_completed ON orders(user_id, completed_at);
-- Orders by customer (returning customers; the shipping report's customer filter), read on the index alone.
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_status ON orders(user_id, customer_name, status);
-- Daily order totals of a window (trend and forecast), summed on the index alone.
CREATE INDEX IF NOT EXISTS idx_orders_user_created_amounts ON orders(user_id, created_at, status, total_amount, currency, fx_rate);

-- The dashboard's lists: an account's newest jobs of a status and its open orders by due
-- date, in index order whatever form the stamps are written in (its newest orders use
-- the orders page's index on the instant).
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_status_created_instant ON print_jobs(user_id, status, julianday(created_at));
CREATE INDEX IF NOT EXISTS idx_orders_user_status_due_instant ON orders(user_id, status, julianday(due_date));

-- The models page reads the library a page at a time by name, and the
-- filaments page newest first: both in index order instead of sorting all.
CREATE INDEX IF NOT EXISTS idx_models_user_name ON models(user_id, name COLLATE NOCASE, id);
CREATE INDEX IF NOT EXISTS idx_filaments_user_created_instant ON filaments(user_id, julianday(created_at) DESC);


-- A weighing keeps the weight the spool was weighed from: the oldest weighing
-- of a filament has no older one to take it from.
ALTER TABLE weight_measurements ADD COLUMN weight_before_g REAL;
-- A stock row's place has one column: the shelf location, which a job moved to stock, the
-- warehouses and transfers use. A place typed on the stock page (the older column, which that
-- page alone showed) moves there, since it is what the user last saw; the older column is emptied.
UPDATE stock SET shelf_location = TRIM(location) WHERE location IS NOT NULL AND TRIM(location) <> '';
UPDATE stock SET location = NULL WHERE location IS NOT NULL;
-- The orders and shipping pages list an account's orders newest first with both stored time forms
-- compared as instants; the rowid every index ends in breaks ties, so a page needs no sort.
CREATE INDEX IF NOT EXISTS idx_orders_user_instant ON orders(user_id, julianday(created_at));
-- The sales register lists an account's sales newest first the same way, by the instant sold_at names.
CREATE INDEX IF NOT EXISTS idx_sales_user_instant ON sales(user_id, julianday(sold_at));
-- The contacts page lists an account's contacts newest first the same way, all of them or those of
-- one type.
CREATE INDEX IF NOT EXISTS idx_contacts_user_instant ON contacts(user_id, julianday(created_at));
CREATE INDEX IF NOT EXISTS idx_contacts_user_type_instant ON contacts(user_id, type, julianday(created_at));
-- The order form's contact picker shows the account's first contacts by display name (the
-- form's expression, without regard to case): along this index it reads only those it shows.
CREATE INDEX IF NOT EXISTS idx_contacts_user_display_name ON contacts(user_id,
    COALESCE(NULLIF(TRIM(company_name), ''), NULLIF(TRIM(contact_name), ''), '') COLLATE NOCASE);
-- The contacts list sorted by tier walks the account's kept scores in order.
CREATE INDEX IF NOT EXISTS idx_customer_scores_user_score ON customer_scores(user_id, score);
-- A list sorted by a text column reads its rows along an index in that column's collation, one
-- per interface language, newest first within equal texts: a page without a sort of every row.
-- Any connection that writes these tables needs the collations (the host registers them; tools
-- load the same ones as an extension).
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_pl ON contacts(user_id, company_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_en ON contacts(user_id, company_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_de ON contacts(user_id, company_name COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_pl ON contacts(user_id, contact_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_en ON contacts(user_id, contact_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_de ON contacts(user_id, contact_name COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_pl ON contacts(user_id, email COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_en ON contacts(user_id, email COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_de ON contacts(user_id, email COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_pl ON contacts(user_id, phone COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_en ON contacts(user_id, phone COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_de ON contacts(user_id, phone COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_pl ON contacts(user_id, city COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_en ON contacts(user_id, city COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_de ON contacts(user_id, city COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_pl ON orders(user_id, customer_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_en ON orders(user_id, customer_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_de ON orders(user_id, customer_name COLLATE language_de, julianday(created_at) DESC);
-- The shipping list's number: the order's own, else the start of its id.
CREATE INDEX IF NOT EXISTS idx_orders_user_number_pl ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_number_en ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_number_de ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_de, julianday(created_at) DESC);
-- Print jobs by model or printer name: the account's few models and printers in the name's
-- order, each one's jobs newest first.
CREATE INDEX IF NOT EXISTS idx_models_user_name_pl ON models(user_id, name COLLATE language_pl);
CREATE INDEX IF NOT EXISTS idx_models_user_name_en ON models(user_id, name COLLATE language_en);
CREATE INDEX IF NOT EXISTS idx_models_user_name_de ON models(user_id, name COLLATE language_de);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_pl ON printers(user_id, name COLLATE language_pl);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_en ON printers(user_id, name COLLATE language_en);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_de ON printers(user_id, name COLLATE language_de);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_model_instant ON print_jobs(user_id, model_id, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_printer_instant ON print_jobs(user_id, printer_id, julianday(created_at) DESC);
-- Corrections (FK) are their differences: a correction keeps its lines as they stand after it,
-- and its totals are what it changes, those lines less the state it corrects (the newest earlier
-- counted correction of the same invoice, else the invoice). Corrections stored before held the
-- corrected state in their totals: they are turned into their differences here, and marked
-- changed so that the next export to an invoicing service sends the mended figures.
CREATE TEMP TABLE correction_bases AS
SELECT fk.id, b.total_net AS net, b.total_vat AS vat, b.total_gross AS gross
  FROM documents fk
  JOIN documents b ON b.id = COALESCE((SELECT p.id FROM documents p
        WHERE p.doc_type = 'FK' AND p.user_id = fk.user_id AND p.original_invoice_id = fk.original_invoice_id AND p.id <> fk.id
          AND p.status NOT IN ('draft', 'cancelled', 'received')
          AND (p.created_at < fk.created_at OR (p.created_at = fk.created_at AND p.rowid < fk.rowid))
        ORDER BY p.created_at DESC, p.rowid DESC LIMIT 1), fk.original_invoice_id)
 WHERE fk.doc_type = 'FK' AND b.user_id = fk.user_id;
UPDATE documents SET total_net = round(total_net - (SELECT c.net FROM correction_bases c WHERE c.id = documents.id), 2),
       total_vat = round(total_vat - (SELECT c.vat FROM correction_bases c WHERE c.id = documents.id), 2),
       total_gross = round(total_gross - (SELECT c.gross FROM correction_bases c WHERE c.id = documents.id), 2),
       updated_at = datetime('now')
 WHERE id IN (SELECT id FROM correction_bases);
DROP TABLE correction_bases;

-- An invoice's corrections, found from the invoice.
CREATE INDEX IF NOT EXISTS idx_documents_original_invoice ON documents(original_invoice_id, user_id) WHERE original_invoice_id IS NOT NULL;

-- What the counted corrections of each invoice change of its gross amount: the invoice is owed
-- its gross plus this. Kept by the triggers below in the statement of every write of a correction.
ALTER TABLE documents ADD COLUMN corrections_gross REAL NOT NULL DEFAULT 0;
UPDATE documents SET corrections_gross = COALESCE((SELECT round(SUM(k.total_gross), 2) FROM documents k WHERE k.original_invoice_id = documents.id
        AND k.user_id = documents.user_id AND k.doc_type = 'FK' AND k.status NOT IN ('draft', 'cancelled', 'received')), 0)
 WHERE id IN (SELECT original_invoice_id FROM documents WHERE doc_type = 'FK');

-- A view that holds no rows: a document id written into it sets that document's corrections anew.
CREATE VIEW IF NOT EXISTS document_corrections_refresh AS SELECT NULL AS document_id WHERE 0;

CREATE TRIGGER IF NOT EXISTS trg_document_corrections_refresh
INSTEAD OF INSERT ON document_corrections_refresh
FOR EACH ROW
BEGIN
    UPDATE documents SET corrections_gross = COALESCE((SELECT round(SUM(k.total_gross), 2) FROM documents k WHERE k.original_invoice_id = documents.id
            AND k.user_id = documents.user_id AND k.doc_type = 'FK' AND k.status NOT IN ('draft', 'cancelled', 'received')), 0)
     WHERE id = NEW.document_id;
END;

-- A correction written, changed or removed sets its invoice's corrections anew; so does an invoice
-- that comes after its corrections (a restored or imported one) or whose id or account changed.
CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_insert
AFTER INSERT ON documents
FOR EACH ROW
BEGIN
    INSERT INTO document_corrections_refresh (document_id)
    SELECT NEW.original_invoice_id WHERE NEW.doc_type = 'FK' AND NEW.original_invoice_id IS NOT NULL
    UNION SELECT NEW.id WHERE EXISTS (SELECT 1 FROM documents k WHERE k.original_invoice_id = NEW.id AND k.doc_type = 'FK');
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_update
AFTER UPDATE OF id, user_id, doc_type, status, total_gross, original_invoice_id ON documents
FOR EACH ROW WHEN OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id OR ((OLD.doc_type = 'FK' OR NEW.doc_type = 'FK')
    AND (OLD.doc_type IS NOT NEW.doc_type OR OLD.status IS NOT NEW.status OR OLD.total_gross IS NOT NEW.total_gross
      OR OLD.original_invoice_id IS NOT NEW.original_invoice_id))
BEGIN
    INSERT INTO document_corrections_refresh (document_id)
    SELECT OLD.original_invoice_id WHERE OLD.doc_type = 'FK' AND OLD.original_invoice_id IS NOT NULL
    UNION SELECT NEW.original_invoice_id WHERE NEW.doc_type = 'FK' AND NEW.original_invoice_id IS NOT NULL
    UNION SELECT NEW.id WHERE OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_delete
AFTER DELETE ON documents
FOR EACH ROW WHEN OLD.doc_type = 'FK' AND OLD.original_invoice_id IS NOT NULL
BEGIN
    INSERT INTO document_corrections_refresh (document_id) VALUES (OLD.original_invoice_id);
END;
-- Indexes for the documents page, the warehouse register and the finance figures.

-- One account's documents of a type, newest first (the page's lists, the register, the payment's
-- invoice choice), both stored time forms compared as instants, their ids read on the index alone.
CREATE INDEX IF NOT EXISTS idx_documents_user_type_instant ON documents(user_id, doc_type, julianday(created_at), id);
-- An account's receivables by due date (overdue invoices and aging).
CREATE INDEX IF NOT EXISTS idx_documents_user_type_due ON documents(user_id, doc_type, due_date);
-- An account's payments over a date range by method, answered from the index alone.
CREATE INDEX IF NOT EXISTS idx_payments_user_date ON payments(user_id, payment_date, payment_method, amount);
-- An account's operating costs of a month.
CREATE INDEX IF NOT EXISTS idx_operating_costs_user_date ON operating_costs(user_id, cost_date, amount);
-- The documents page reads the account's received invoices by issue date without passing over the rest.
CREATE INDEX IF NOT EXISTS idx_documents_user_status_issue ON documents(user_id, status, issue_date, id);
-- A month's invoices for its result, answered from the index alone.
CREATE INDEX IF NOT EXISTS idx_documents_user_type_issue_net ON documents(user_id, doc_type, issue_date, status, total_net, currency, fx_rate);

-- What each document has been paid: the sum of the account's payments against it. The triggers
-- below keep it in the statement of every payment write and of a document that comes after its
-- payments (a restored or imported one), so receivables are read without a pass over the payments.
ALTER TABLE documents ADD COLUMN paid_total REAL NOT NULL DEFAULT 0;
UPDATE documents SET paid_total = COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = documents.id AND +p.user_id = documents.user_id), 0)
 WHERE id IN (SELECT invoice_id FROM payments);

-- The open receivables, each with what remains of it: issued invoices not settled (no draft,
-- cancelled or received invoice, none marked paid or invoiced), due at their due date or, without
-- one, at their issue date. A pro forma is a request for payment, not money owed: its invoice is
-- the receivable. Gross (with the invoice's counted corrections) and paid are each in PLN at the
-- document's rate and rounded to the cent, open while the paid cents stay below the gross cents. A
-- foreign invoice without a rate has no PLN amount and is not among them (the finance page names it
-- apart) until it takes its rate. The customer is whom the aging report groups it under.
CREATE VIEW IF NOT EXISTS open_receivables AS
SELECT doc_rowid, id, user_id, due_date, julianday(substr(due_date, 1, 10)) AS due_day, counterparty_name, sale_id, order_id,
       customer, gross, paid, round(gross - paid, 2) AS remaining, CAST(round(round(gross - paid, 2) * 100) AS INTEGER) AS open_cents
  FROM (SELECT d.rowid AS doc_rowid, d.id, d.user_id, COALESCE(NULLIF(d.due_date, ''), d.issue_date, '') AS due_date,
               d.counterparty_name, d.sale_id, d.order_id,
               COALESCE(NULLIF(d.counterparty_name, ''), NULLIF(d.sale_id, ''), NULLIF(d.order_id, ''), 'unknown') AS customer,
               round((d.total_gross + d.corrections_gross) * CASE WHEN d.currency = 'PLN' OR d.currency IS NULL THEN 1 WHEN d.fx_rate IS NOT NULL THEN d.fx_rate END, 2) AS gross,
               round(d.paid_total * CASE WHEN d.currency = 'PLN' OR d.currency IS NULL THEN 1 WHEN d.fx_rate IS NOT NULL THEN d.fx_rate END, 2) AS paid
          FROM documents d
         WHERE d.doc_type = 'FV' AND d.status NOT IN ('draft', 'cancelled', 'received', 'paid', 'invoiced'))
 WHERE round(paid * 100) < round(gross * 100);
-- A customer's receivables in due order (its first due one, and the next when that one goes): only
-- the documents the view can show, so that the walk to the next skips no settled invoices.
CREATE INDEX IF NOT EXISTS idx_documents_open_customer_due ON documents(user_id,
    COALESCE(NULLIF(counterparty_name, ''), NULLIF(sale_id, ''), NULLIF(order_id, ''), 'unknown'),
    COALESCE(NULLIF(due_date, ''), issue_date, '') || ' ' || id)
 WHERE doc_type = 'FV' AND status NOT IN ('draft', 'cancelled', 'received', 'paid', 'invoiced');

-- The open receivables counted, with what remains of them in cents: by due date (the overdue
-- cards and list), by customer (the aging report's rows in the order of their first receivable by
-- due date and id, that one's counterparty name, and the part whose due date is no calendar date)
-- and by customer and due day, so that a page reads rows in proportion to the calendar and the
-- page, not to the table.
CREATE TABLE IF NOT EXISTS receivable_days (
    user_id TEXT NOT NULL,
    due_date TEXT NOT NULL,
    open_count INTEGER NOT NULL,
    open_cents INTEGER NOT NULL,
    PRIMARY KEY (user_id, due_date)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS receivable_customers (
    user_id TEXT NOT NULL,
    customer TEXT NOT NULL,
    first_due TEXT NOT NULL,
    first_name TEXT,
    open_count INTEGER NOT NULL,
    open_cents INTEGER NOT NULL,
    undated_cents INTEGER NOT NULL,
    PRIMARY KEY (user_id, customer)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS receivable_customer_days (
    user_id TEXT NOT NULL,
    customer TEXT NOT NULL,
    due_day REAL NOT NULL,
    open_count INTEGER NOT NULL,
    open_cents INTEGER NOT NULL,
    PRIMARY KEY (user_id, customer, due_day)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_receivable_customers_first ON receivable_customers(user_id, first_due);
INSERT INTO receivable_days (user_id, due_date, open_count, open_cents)
SELECT user_id, due_date, COUNT(*), SUM(open_cents) FROM open_receivables GROUP BY user_id, due_date;
INSERT INTO receivable_customers (user_id, customer, first_due, first_name, open_count, open_cents, undated_cents)
SELECT user_id, customer, MIN(due_date || ' ' || id), NULL, COUNT(*), SUM(open_cents), COALESCE(SUM(CASE WHEN due_day IS NULL THEN open_cents END), 0)
  FROM open_receivables GROUP BY user_id, customer;
UPDATE receivable_customers SET first_name = (SELECT r.counterparty_name FROM open_receivables r WHERE r.user_id = receivable_customers.user_id
    AND r.customer = receivable_customers.customer ORDER BY r.due_date || ' ' || r.id LIMIT 1);
INSERT INTO receivable_customer_days (user_id, customer, due_day, open_count, open_cents)
SELECT user_id, customer, due_day, COUNT(*), SUM(open_cents) FROM open_receivables WHERE due_day IS NOT NULL GROUP BY user_id, customer, due_day;

-- How many documents of each type an account has (the documents page's list sizes).
CREATE TABLE IF NOT EXISTS document_type_counts (
    user_id TEXT NOT NULL,
    doc_type TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, doc_type)
) WITHOUT ROWID;
INSERT INTO document_type_counts (user_id, doc_type, n) SELECT user_id, doc_type, COUNT(*) FROM documents GROUP BY user_id, doc_type;

-- Two views that hold no rows: a row written into one runs its trigger, which does the work once
-- for every caller and stores nothing. A document's paid total is set anew from its payments; a
-- receivable, as the view shows it at that moment, is counted into (sign 1) or out of (sign -1)
-- the receivable counts. The writers below move only what their write changes: the list sizes on
-- a new, removed or retyped document, the receivables when the view shows the document before or
-- after the write and one of the columns it reads changed.
CREATE VIEW IF NOT EXISTS document_paid_refresh AS SELECT NULL AS document_id WHERE 0;
CREATE VIEW IF NOT EXISTS receivable_moves AS
SELECT NULL AS sign, NULL AS doc_rowid, NULL AS user_id, NULL AS customer, NULL AS due_date, NULL AS due_day, NULL AS due_key, NULL AS first_name, NULL AS open_cents WHERE 0;

-- (The unary plus keeps the sum on the invoice's index: on the account's index it would read
-- every payment of the account.)
CREATE TRIGGER IF NOT EXISTS trg_document_paid_refresh
INSTEAD OF INSERT ON document_paid_refresh
FOR EACH ROW
BEGIN
    UPDATE documents SET paid_total = COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = documents.id AND +p.user_id = documents.user_id), 0)
     WHERE id = NEW.document_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_receivable_moves_in
INSTEAD OF INSERT ON receivable_moves
FOR EACH ROW WHEN NEW.sign > 0
BEGIN
    INSERT INTO receivable_days (user_id, due_date, open_count, open_cents) VALUES (NEW.user_id, NEW.due_date, 1, NEW.open_cents)
        ON CONFLICT (user_id, due_date) DO UPDATE SET open_count = open_count + 1, open_cents = open_cents + excluded.open_cents;
    -- The customer's first receivable: the new one when it comes first.
    INSERT INTO receivable_customers (user_id, customer, first_due, first_name, open_count, open_cents, undated_cents)
    VALUES (NEW.user_id, NEW.customer, NEW.due_key, NEW.first_name, 1, NEW.open_cents, CASE WHEN NEW.due_day IS NULL THEN NEW.open_cents ELSE 0 END)
        ON CONFLICT (user_id, customer) DO UPDATE SET open_count = open_count + 1, open_cents = open_cents + excluded.open_cents,
           undated_cents = undated_cents + excluded.undated_cents,
           first_name = CASE WHEN excluded.first_due < first_due THEN excluded.first_name ELSE first_name END,
           first_due = min(first_due, excluded.first_due);
    INSERT INTO receivable_customer_days (user_id, customer, due_day, open_count, open_cents)
    SELECT NEW.user_id, NEW.customer, NEW.due_day, 1, NEW.open_cents WHERE NEW.due_day IS NOT NULL
        ON CONFLICT (user_id, customer, due_day) DO UPDATE SET open_count = open_count + 1, open_cents = open_cents + excluded.open_cents;
END;

-- Counted out while the document is still as it was; a count that reaches nothing goes (an
-- account's counts go before its documents when the account is deleted: nothing is left to lower).
CREATE TRIGGER IF NOT EXISTS trg_receivable_moves_out
INSTEAD OF INSERT ON receivable_moves
FOR EACH ROW WHEN NEW.sign < 0
BEGIN
    UPDATE receivable_days SET open_count = open_count - 1, open_cents = open_cents - NEW.open_cents
     WHERE user_id = NEW.user_id AND due_date = NEW.due_date;
    DELETE FROM receivable_days WHERE user_id = NEW.user_id AND due_date = NEW.due_date AND open_count <= 0;
    -- When the customer's first receivable goes, the next one in due order leads.
    UPDATE receivable_customers SET open_count = open_count - 1, open_cents = open_cents - NEW.open_cents,
           undated_cents = undated_cents - CASE WHEN NEW.due_day IS NULL THEN NEW.open_cents ELSE 0 END,
           first_due = CASE WHEN first_due = NEW.due_key AND open_count > 1 THEN COALESCE((SELECT r.due_date || ' ' || r.id FROM open_receivables r
                WHERE r.user_id = NEW.user_id AND r.customer = NEW.customer AND r.doc_rowid <> NEW.doc_rowid
                ORDER BY r.due_date || ' ' || r.id LIMIT 1), first_due) ELSE first_due END,
           first_name = CASE WHEN first_due = NEW.due_key AND open_count > 1 THEN (SELECT r.counterparty_name FROM open_receivables r
                WHERE r.user_id = NEW.user_id AND r.customer = NEW.customer AND r.doc_rowid <> NEW.doc_rowid
                ORDER BY r.due_date || ' ' || r.id LIMIT 1) ELSE first_name END
     WHERE user_id = NEW.user_id AND customer = NEW.customer;
    DELETE FROM receivable_customers WHERE user_id = NEW.user_id AND customer = NEW.customer AND open_count <= 0;
    UPDATE receivable_customer_days SET open_count = open_count - 1, open_cents = open_cents - NEW.open_cents
     WHERE user_id = NEW.user_id AND customer = NEW.customer AND due_day = NEW.due_day;
    DELETE FROM receivable_customer_days WHERE user_id = NEW.user_id AND customer = NEW.customer AND due_day = NEW.due_day AND open_count <= 0;
END;

-- A payment written, moved or removed sets its documents' paid totals anew.
CREATE TRIGGER IF NOT EXISTS trg_payments_paid_insert
AFTER INSERT ON payments
FOR EACH ROW
BEGIN
    INSERT INTO document_paid_refresh (document_id) VALUES (NEW.invoice_id);
END;

CREATE TRIGGER IF NOT EXISTS trg_payments_paid_update
AFTER UPDATE OF invoice_id, user_id, amount ON payments
FOR EACH ROW WHEN OLD.invoice_id IS NOT NEW.invoice_id OR OLD.user_id IS NOT NEW.user_id OR OLD.amount IS NOT NEW.amount
BEGIN
    INSERT INTO document_paid_refresh (document_id) SELECT OLD.invoice_id WHERE OLD.invoice_id IS NOT NEW.invoice_id UNION ALL SELECT NEW.invoice_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_payments_paid_delete
AFTER DELETE ON payments
FOR EACH ROW
BEGIN
    INSERT INTO document_paid_refresh (document_id) VALUES (OLD.invoice_id);
END;

-- A document's list size counts it in when it comes, out when it goes, and moves it when its
-- type or account changes. A new document takes its paid total from payments already there (a
-- restored or imported one), and so does one whose id or account changed.
CREATE TRIGGER IF NOT EXISTS trg_documents_counts_insert
AFTER INSERT ON documents
FOR EACH ROW
BEGIN
    INSERT INTO document_type_counts (user_id, doc_type, n) VALUES (NEW.user_id, NEW.doc_type, 1)
        ON CONFLICT (user_id, doc_type) DO UPDATE SET n = n + 1;
    INSERT INTO receivable_moves (sign, doc_rowid, user_id, customer, due_date, due_day, due_key, first_name, open_cents)
    SELECT 1, doc_rowid, user_id, customer, due_date, due_day, due_date || ' ' || id, counterparty_name, open_cents FROM open_receivables WHERE doc_rowid = NEW.rowid;
    -- After it was counted in, so that the update it makes counts it out and in again.
    INSERT INTO document_paid_refresh (document_id) SELECT NEW.id WHERE EXISTS (SELECT 1 FROM payments p WHERE p.invoice_id = NEW.id);
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_counts_delete
BEFORE DELETE ON documents
FOR EACH ROW
BEGIN
    UPDATE document_type_counts SET n = n - 1 WHERE user_id = OLD.user_id AND doc_type = OLD.doc_type;
    DELETE FROM document_type_counts WHERE user_id = OLD.user_id AND doc_type = OLD.doc_type AND n <= 0;
    INSERT INTO receivable_moves (sign, doc_rowid, user_id, customer, due_date, due_day, due_key, first_name, open_cents)
    SELECT -1, doc_rowid, user_id, customer, due_date, due_day, due_date || ' ' || id, counterparty_name, open_cents FROM open_receivables WHERE doc_rowid = OLD.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_type_moved
AFTER UPDATE OF user_id, doc_type ON documents
FOR EACH ROW WHEN OLD.user_id IS NOT NEW.user_id OR OLD.doc_type IS NOT NEW.doc_type
BEGIN
    UPDATE document_type_counts SET n = n - 1 WHERE user_id = OLD.user_id AND doc_type = OLD.doc_type;
    DELETE FROM document_type_counts WHERE user_id = OLD.user_id AND doc_type = OLD.doc_type AND n <= 0;
    INSERT INTO document_type_counts (user_id, doc_type, n) VALUES (NEW.user_id, NEW.doc_type, 1)
        ON CONFLICT (user_id, doc_type) DO UPDATE SET n = n + 1;
END;

-- A receivable is counted out before it changes (while the view still shows it as it was) and
-- counted in after, when a column the view reads changed. One whose id or account changed takes
-- its paid total from that id's payments of that account: that second update is counted by the
-- same triggers (the count in below is the one of an unchanged id and account, so that it runs
-- for that update too).
CREATE TRIGGER IF NOT EXISTS trg_documents_counts_leave
BEFORE UPDATE OF id, user_id, doc_type, status, due_date, issue_date, total_gross, corrections_gross, paid_total, currency, fx_rate, counterparty_name, sale_id, order_id ON documents
FOR EACH ROW WHEN OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id OR OLD.doc_type IS NOT NEW.doc_type OR OLD.status IS NOT NEW.status
    OR OLD.due_date IS NOT NEW.due_date OR OLD.issue_date IS NOT NEW.issue_date OR OLD.total_gross IS NOT NEW.total_gross
    OR OLD.corrections_gross IS NOT NEW.corrections_gross OR OLD.paid_total IS NOT NEW.paid_total
    OR OLD.currency IS NOT NEW.currency OR OLD.fx_rate IS NOT NEW.fx_rate OR OLD.counterparty_name IS NOT NEW.counterparty_name
    OR OLD.sale_id IS NOT NEW.sale_id OR OLD.order_id IS NOT NEW.order_id
BEGIN
    INSERT INTO receivable_moves (sign, doc_rowid, user_id, customer, due_date, due_day, due_key, first_name, open_cents)
    SELECT -1, doc_rowid, user_id, customer, due_date, due_day, due_date || ' ' || id, counterparty_name, open_cents FROM open_receivables WHERE doc_rowid = OLD.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_counts_update
AFTER UPDATE OF id, user_id, doc_type, status, due_date, issue_date, total_gross, corrections_gross, paid_total, currency, fx_rate, counterparty_name, sale_id, order_id ON documents
FOR EACH ROW WHEN OLD.id IS NEW.id AND OLD.user_id IS NEW.user_id AND (OLD.doc_type IS NOT NEW.doc_type OR OLD.status IS NOT NEW.status
    OR OLD.due_date IS NOT NEW.due_date OR OLD.issue_date IS NOT NEW.issue_date OR OLD.total_gross IS NOT NEW.total_gross
    OR OLD.corrections_gross IS NOT NEW.corrections_gross OR OLD.paid_total IS NOT NEW.paid_total
    OR OLD.currency IS NOT NEW.currency OR OLD.fx_rate IS NOT NEW.fx_rate OR OLD.counterparty_name IS NOT NEW.counterparty_name
    OR OLD.sale_id IS NOT NEW.sale_id OR OLD.order_id IS NOT NEW.order_id)
BEGIN
    INSERT INTO receivable_moves (sign, doc_rowid, user_id, customer, due_date, due_day, due_key, first_name, open_cents)
    SELECT 1, doc_rowid, user_id, customer, due_date, due_day, due_date || ' ' || id, counterparty_name, open_cents FROM open_receivables WHERE doc_rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_counts_rekey
AFTER UPDATE OF id, user_id ON documents
FOR EACH ROW WHEN OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id
BEGIN
    INSERT INTO receivable_moves (sign, doc_rowid, user_id, customer, due_date, due_day, due_key, first_name, open_cents)
    SELECT 1, doc_rowid, user_id, customer, due_date, due_day, due_date || ' ' || id, counterparty_name, open_cents FROM open_receivables WHERE doc_rowid = NEW.rowid;
    INSERT INTO document_paid_refresh (document_id) VALUES (NEW.id);
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_document_counts
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM document_type_counts WHERE user_id = OLD.id;
    DELETE FROM receivable_days WHERE user_id = OLD.id;
    DELETE FROM receivable_customers WHERE user_id = OLD.id;
    DELETE FROM receivable_customer_days WHERE user_id = OLD.id;
END;

-- What the farm owes back: invoices paid beyond what they come to once corrected, found without
-- a pass over every document.
CREATE INDEX IF NOT EXISTS idx_documents_overpaid ON documents(user_id)
 WHERE doc_type = 'FV' AND round(paid_total * 100) > round((total_gross + corrections_gross) * 100);

-- An account's receivables by the date they are due (the overdue list reads those of a few dates):
-- only the documents the view can show.
CREATE INDEX IF NOT EXISTS idx_documents_open_due ON documents(user_id, doc_type, COALESCE(NULLIF(due_date, ''), issue_date, ''))
 WHERE doc_type = 'FV' AND status NOT IN ('draft', 'cancelled', 'received', 'paid', 'invoiced');
-- Foreign-currency documents still without their exchange rate (issued while the rate tables were
-- out of reach): the documents page marks them, the finance figures name them apart from their PLN
-- sums, and the rate refresh looks for them to give them their rate. Few rows, read by account.
CREATE INDEX IF NOT EXISTS idx_documents_without_rate ON documents(user_id, issue_date, id) WHERE currency <> 'PLN' AND fx_rate IS NULL;
-- A line priced gross (a sale at a gross price) keeps the gross price of one unit: a correction
-- recomputes the line by the rule it was priced by, and the print shows the price it was sold at.
-- NULL for a line priced net.
ALTER TABLE document_items ADD COLUMN unit_gross_price REAL;
-- The release notes and invoices a sale from stock issued before were priced at the sale's gross
-- price: their one line of the sold model carries the sale's quantity and, to the grosz, its total.
UPDATE document_items SET unit_gross_price = (SELECT s.unit_price FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE d.id = document_items.document_id)
 WHERE unit_gross_price IS NULL AND EXISTS (SELECT 1 FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE d.id = document_items.document_id AND d.doc_type IN ('FV', 'WZ') AND document_items.model_id IS s.model_id
          AND document_items.quantity = s.quantity AND round(document_items.gross_amount, 2) = round(s.quantity * s.unit_price, 2)
          AND (SELECT COUNT(*) FROM document_items o WHERE o.document_id = d.id) = 1);

-- What the counted corrections of a sale's invoices change of its revenue, in the sale's currency:
-- the sales register shows the sale as corrected. Follows the invoices' own corrections figure.
ALTER TABLE sales ADD COLUMN corrections_gross REAL NOT NULL DEFAULT 0;
UPDATE sales SET corrections_gross = COALESCE((SELECT round(SUM(d.corrections_gross), 2) FROM documents d
        WHERE d.sale_id = sales.id AND d.user_id = sales.user_id AND d.doc_type = 'FV'), 0)
 WHERE id IN (SELECT sale_id FROM documents WHERE doc_type = 'FV' AND sale_id IS NOT NULL AND corrections_gross <> 0);
-- A contact's revenue counts its sales as corrected, the corrections stored before included; a
-- foreign invoice without a rate adds nothing.
UPDATE contacts SET total_revenue = round(total_revenue + COALESCE((SELECT SUM(d.corrections_gross
          * CASE WHEN upper(COALESCE(NULLIF(trim(d.currency), ''), 'PLN')) = 'PLN' THEN 1 ELSE COALESCE(d.fx_rate, 0) END)
        FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE s.contact_id = contacts.id AND s.user_id = contacts.user_id AND d.doc_type = 'FV'), 0), 2)
 WHERE id IN (SELECT s.contact_id FROM sales s JOIN documents d ON d.sale_id = s.id AND d.user_id = s.user_id
        WHERE d.doc_type = 'FV' AND d.corrections_gross <> 0);

CREATE TRIGGER IF NOT EXISTS trg_documents_sale_corrections
AFTER UPDATE OF corrections_gross ON documents
FOR EACH ROW WHEN NEW.doc_type = 'FV' AND NEW.sale_id IS NOT NULL AND OLD.corrections_gross IS NOT NEW.corrections_gross
BEGIN
    UPDATE sales SET corrections_gross = COALESCE((SELECT round(SUM(d.corrections_gross), 2) FROM documents d
            WHERE d.sale_id = sales.id AND d.user_id = sales.user_id AND d.doc_type = 'FV'), 0)
     WHERE id = NEW.sale_id AND user_id = NEW.user_id;
    UPDATE contacts SET total_revenue = round(total_revenue + (NEW.corrections_gross - OLD.corrections_gross)
            * CASE WHEN upper(COALESCE(NULLIF(trim(NEW.currency), ''), 'PLN')) = 'PLN' THEN 1 ELSE COALESCE(NEW.fx_rate, 0) END, 2),
           updated_at = datetime('now')
     WHERE id = (SELECT s.contact_id FROM sales s WHERE s.id = NEW.sale_id AND s.user_id = NEW.user_id) AND user_id = NEW.user_id;
END;
-- Indexes for the e-invoicing, tax-file and invoicing-service reads.

-- A month's documents of an account for the tax file.
CREATE INDEX IF NOT EXISTS idx_documents_user_issue_date ON documents(user_id, issue_date);
-- Invoices changed since a sync, compared as instants whatever their written form.
CREATE INDEX IF NOT EXISTS idx_documents_user_updated_instant ON documents(user_id, julianday(updated_at));
-- A received invoice already booked by the account.
CREATE INDEX IF NOT EXISTS idx_documents_user_ksef_number ON documents(user_id, ksef_number);
-- The latest export of an invoice to one service.
CREATE INDEX IF NOT EXISTS idx_accounting_exports_invoice ON accounting_exports(user_id, platform, invoice_id, created_at);
-- An account's export history, newest first, both stored time forms compared as instants.
CREATE INDEX IF NOT EXISTS idx_jpk_exports_user_instant ON jpk_exports(user_id, julianday(created_at));
-- An account's newest failed exports to accounting services, without passing over the exported ones.
CREATE INDEX IF NOT EXISTS idx_accounting_exports_failed_instant ON accounting_exports(user_id, julianday(created_at)) WHERE status = 'failed';
-- Indexes for the marketplace order import.

-- The external ids an account already imported from one marketplace.
CREATE INDEX IF NOT EXISTS idx_orders_user_marketplace_external ON orders(user_id, marketplace, external_id);
-- Figures the dashboard and the analytics page show over all time or over windows whose rows
-- grow with the farm, kept beside the rows they come from so that a page reads a row per day,
-- hour, status, channel, customer or printer instead of every order, job or sale.
-- Triggers keep them in the statement of every write; the inserts below fill them in for a
-- file made by an earlier version (a restored backup too).
--
-- Orders and jobs are kept by the quarter hour of their instant, so that a page sums exactly the
-- quarters of a local day, month or period: every zone's midnight falls on a quarter hour in UTC,
-- so whatever zone the farm runs in, its calendar's bounds fall on the edges of the kept quarters.
-- A stamp is read in either stored form (and with a written offset) as the instant it names;
-- `quarter` is its UTC "YYYY-MM-DD HH:MM" rounded down to the quarter hour, and empty for a stamp
-- that is no date (counted, but in no period). Money is summed as stored; pages round it as
-- before. An amount in a
-- foreign currency without its rate is left out of the PLN sums (never added as złoty) and
-- counted apart in `unrated_n`; once it gets its rate, the update counts it in.

-- Orders and jobs by status (open orders, active prints, the queue).
CREATE TABLE IF NOT EXISTS order_status_counts (
    user_id TEXT NOT NULL,
    status TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, status)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS print_job_status_counts (
    user_id TEXT NOT NULL,
    status TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, status)
) WITHOUT ROWID;

-- Orders that are not cancelled, by creation day: how many, their PLN total, how many of them
-- that total leaves out for want of a rate, and the filament cost of the account's jobs linked
-- to them.
CREATE TABLE IF NOT EXISTS order_created_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    pln_total REAL NOT NULL,
    unrated_n INTEGER NOT NULL,
    job_filament REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
-- Orders that are not cancelled, per customer name (returning customers).
CREATE TABLE IF NOT EXISTS order_customer_counts (
    user_id TEXT NOT NULL,
    customer_name TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, customer_name)
) WITHOUT ROWID;
-- Orders by completion day: how many have a fulfilment time and those times in days.
CREATE TABLE IF NOT EXISTS order_completed_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    days REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;

-- Completed jobs by creation day (their filament cost and minutes), by finishing day and
-- printer (revenue estimated from cost, the jobs whose recorded revenue it leaves out for want
-- of a rate, cost and minutes) and per printer over all time (revenue estimated from the catalogue).
CREATE TABLE IF NOT EXISTS print_job_created_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    filament_cost REAL NOT NULL,
    minutes REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS print_job_finished_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    has_printer INTEGER NOT NULL,
    printer_id TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    unrated_n INTEGER NOT NULL,
    cost REAL NOT NULL,
    minutes REAL NOT NULL,
    PRIMARY KEY (user_id, quarter, has_printer, printer_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS printer_job_earnings (
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    PRIMARY KEY (user_id, printer_id)
) WITHOUT ROWID;

-- Sales by the UTC hour of their instant (the rolling 30 days) and per channel over all time.
CREATE TABLE IF NOT EXISTS sales_hour_totals (
    user_id TEXT NOT NULL,
    hour TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    margin REAL NOT NULL,
    PRIMARY KEY (user_id, hour)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sales_channel_totals (
    user_id TEXT NOT NULL,
    channel TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    cost REAL NOT NULL,
    PRIMARY KEY (user_id, channel)
) WITHOUT ROWID;

-- The completed jobs of a window of creation days, with what the top models sum, on an index
-- that holds no other job.
CREATE INDEX IF NOT EXISTS idx_print_jobs_done_created_model ON print_jobs(user_id, created_at, model_id, duration_minutes,
    filament_cost, catalog_price, quantity, actual_revenue, currency, fx_rate) WHERE status IN ('finished', 'archived');
-- The dashboard's 30 days of jobs per filament and of sales per model, read on the index alone.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_created_filament ON print_jobs(user_id, created_at, filament_id, filament_used_g);
CREATE INDEX IF NOT EXISTS idx_sales_user_sold_model_corrected ON sales(user_id, sold_at, model_id, total_price, corrections_gross);

INSERT INTO order_status_counts (user_id, status, n) SELECT user_id, status, COUNT(*) FROM orders GROUP BY 1, 2;
INSERT INTO print_job_status_counts (user_id, status, n) SELECT user_id, status, COUNT(*) FROM print_jobs GROUP BY 1, 2;
INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
SELECT o.user_id,
       COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*),
       TOTAL(CASE WHEN o.currency = 'PLN' THEN o.total_amount WHEN o.fx_rate IS NOT NULL THEN o.total_amount * o.fx_rate END),
       SUM(o.currency <> 'PLN' AND o.fx_rate IS NULL),
       TOTAL((SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND +j.user_id = o.user_id))
  FROM orders o WHERE o.status <> 'cancelled' AND typeof(o.created_at) = 'text' GROUP BY 1, 2;
INSERT INTO order_customer_counts (user_id, customer_name, n)
SELECT user_id, customer_name, COUNT(*) FROM orders WHERE status <> 'cancelled' AND TRIM(customer_name) <> '' GROUP BY 1, 2;
INSERT INTO order_completed_quarters (user_id, quarter, n, days)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*), TOTAL(julianday(completed_at) - julianday(created_at)) FROM orders
 WHERE typeof(completed_at) = 'text' AND julianday(completed_at) - julianday(created_at) IS NOT NULL GROUP BY 1, 2;
INSERT INTO print_job_created_quarters (user_id, quarter, n, filament_cost, minutes)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*), TOTAL(filament_cost), TOTAL(duration_minutes)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND typeof(created_at) = 'text' GROUP BY 1, 2;
INSERT INTO print_job_finished_quarters (user_id, quarter, has_printer, printer_id, n, revenue, unrated_n, cost, minutes)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       printer_id IS NOT NULL, COALESCE(printer_id, ''), COUNT(*),
       TOTAL(CASE WHEN actual_revenue IS NOT NULL
                  THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                  ELSE total_cost * 1.3 END),
       SUM(actual_revenue IS NOT NULL AND currency <> 'PLN' AND fx_rate IS NULL),
       TOTAL(total_cost), TOTAL(duration_minutes)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND typeof(finished_at) = 'text' GROUP BY 1, 2, 3, 4;
INSERT INTO printer_job_earnings (user_id, printer_id, n, revenue)
SELECT user_id, printer_id, COUNT(*),
       TOTAL(CASE WHEN actual_revenue IS NOT NULL
                  THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                  ELSE catalog_price * quantity END)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND printer_id IS NOT NULL GROUP BY 1, 2;
INSERT INTO sales_hour_totals (user_id, hour, n, revenue, margin)
SELECT user_id, strftime('%Y-%m-%d %H', sold_at), COUNT(*), TOTAL(total_price + corrections_gross),
       TOTAL(total_price + corrections_gross - total_cost)
  FROM sales WHERE typeof(sold_at) = 'text' AND strftime('%Y-%m-%d %H', sold_at) IS NOT NULL GROUP BY 1, 2;
INSERT INTO sales_channel_totals (user_id, channel, n, revenue, cost)
SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other'), COUNT(*), TOTAL(total_price + corrections_gross), TOTAL(total_cost)
  FROM sales GROUP BY 1, 2;

-- Bookkeeping tables that stay empty: a row written into one runs its trigger, which counts
-- that order, job or sale (by rowid, with its sign) into or out of every figure above as the
-- row stands at that moment, and removes the row again.
CREATE TABLE IF NOT EXISTS order_total_moves (order_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS print_job_total_moves (job_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sale_total_moves (sale_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);

-- (The unary plus keeps the sum of an order's jobs on the index of linked jobs: on the
-- account's index it would read every job of the account.)
CREATE TRIGGER IF NOT EXISTS trg_order_total_moves
AFTER INSERT ON order_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO order_status_counts (user_id, status, n)
    SELECT user_id, status, NEW.sign FROM orders WHERE rowid = NEW.order_rowid
        ON CONFLICT (user_id, status) DO UPDATE SET n = n + excluded.n;
    INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
    SELECT o.user_id,
           COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign,
           NEW.sign * COALESCE(CASE WHEN o.currency = 'PLN' THEN o.total_amount WHEN o.fx_rate IS NOT NULL THEN o.total_amount * o.fx_rate END, 0),
           NEW.sign * (o.currency <> 'PLN' AND o.fx_rate IS NULL),
           NEW.sign * (SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND +j.user_id = o.user_id)
      FROM orders o WHERE o.rowid = NEW.order_rowid AND o.status <> 'cancelled' AND typeof(o.created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, pln_total = pln_total + excluded.pln_total,
           unrated_n = unrated_n + excluded.unrated_n, job_filament = job_filament + excluded.job_filament;
    INSERT INTO order_customer_counts (user_id, customer_name, n)
    SELECT user_id, customer_name, NEW.sign FROM orders
     WHERE rowid = NEW.order_rowid AND status <> 'cancelled' AND TRIM(customer_name) <> ''
        ON CONFLICT (user_id, customer_name) DO UPDATE SET n = n + excluded.n;
    INSERT INTO order_completed_quarters (user_id, quarter, n, days)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign, NEW.sign * (julianday(completed_at) - julianday(created_at)) FROM orders
     WHERE rowid = NEW.order_rowid AND typeof(completed_at) = 'text' AND julianday(completed_at) - julianday(created_at) IS NOT NULL
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, days = days + excluded.days;
    DELETE FROM order_status_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, status) IN (SELECT user_id, status FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_created_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_customer_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, customer_name) IN (SELECT user_id, customer_name FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_completed_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_total_moves WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_print_job_total_moves
AFTER INSERT ON print_job_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO print_job_status_counts (user_id, status, n)
    SELECT user_id, status, NEW.sign FROM print_jobs WHERE rowid = NEW.job_rowid
        ON CONFLICT (user_id, status) DO UPDATE SET n = n + excluded.n;
    INSERT INTO print_job_created_quarters (user_id, quarter, n, filament_cost, minutes)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign, NEW.sign * (filament_cost), NEW.sign * (duration_minutes)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND typeof(created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, filament_cost = filament_cost + excluded.filament_cost,
           minutes = minutes + excluded.minutes;
    INSERT INTO print_job_finished_quarters (user_id, quarter, has_printer, printer_id, n, revenue, unrated_n, cost, minutes)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           printer_id IS NOT NULL, COALESCE(printer_id, ''), NEW.sign,
           NEW.sign * COALESCE(CASE WHEN actual_revenue IS NOT NULL
                                 THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                                 ELSE total_cost * 1.3 END, 0),
           NEW.sign * (actual_revenue IS NOT NULL AND currency <> 'PLN' AND fx_rate IS NULL),
           NEW.sign * (total_cost), NEW.sign * (duration_minutes)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND typeof(finished_at) = 'text'
        ON CONFLICT (user_id, quarter, has_printer, printer_id) DO UPDATE SET n = n + excluded.n,
           revenue = revenue + excluded.revenue, unrated_n = unrated_n + excluded.unrated_n, cost = cost + excluded.cost,
           minutes = minutes + excluded.minutes;
    INSERT INTO printer_job_earnings (user_id, printer_id, n, revenue)
    SELECT user_id, printer_id, NEW.sign,
           NEW.sign * COALESCE(CASE WHEN actual_revenue IS NOT NULL
                                 THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                                 ELSE catalog_price * quantity END, 0)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND printer_id IS NOT NULL
        ON CONFLICT (user_id, printer_id) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue;
    -- The job's filament cost in the quarter of the order it belongs to (when that order counts).
    INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
    SELECT o.user_id,
           COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           0, 0, 0, NEW.sign * (j.filament_cost)
      FROM print_jobs j JOIN orders o ON o.id = j.order_id AND +o.user_id = j.user_id
     WHERE j.rowid = NEW.job_rowid AND o.status <> 'cancelled' AND typeof(o.created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET job_filament = job_filament + excluded.job_filament;
    DELETE FROM print_job_status_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, status) IN (SELECT user_id, status FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_created_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_finished_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter, has_printer, printer_id) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
                  printer_id IS NOT NULL, COALESCE(printer_id, '')
             FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM printer_job_earnings WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, printer_id) IN (SELECT user_id, printer_id FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_total_moves WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_sale_total_moves
AFTER INSERT ON sale_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO sales_hour_totals (user_id, hour, n, revenue, margin)
    SELECT user_id, strftime('%Y-%m-%d %H', sold_at), NEW.sign, NEW.sign * (total_price + corrections_gross),
           NEW.sign * (total_price + corrections_gross - total_cost)
      FROM sales WHERE rowid = NEW.sale_rowid AND typeof(sold_at) = 'text' AND strftime('%Y-%m-%d %H', sold_at) IS NOT NULL
        ON CONFLICT (user_id, hour) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue, margin = margin + excluded.margin;
    INSERT INTO sales_channel_totals (user_id, channel, n, revenue, cost)
    SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other'), NEW.sign, NEW.sign * (total_price + corrections_gross), NEW.sign * (total_cost)
      FROM sales WHERE rowid = NEW.sale_rowid
        ON CONFLICT (user_id, channel) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue, cost = cost + excluded.cost;
    DELETE FROM sales_hour_totals WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, hour) IN (SELECT user_id, strftime('%Y-%m-%d %H', sold_at) FROM sales WHERE rowid = NEW.sale_rowid);
    DELETE FROM sales_channel_totals WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, channel) IN (SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other') FROM sales WHERE rowid = NEW.sale_rowid);
    DELETE FROM sale_total_moves WHERE rowid = NEW.rowid;
END;

-- A row is counted out before it changes or goes (while it still reads as it was) and counted
-- in after it came or changed.
CREATE TRIGGER IF NOT EXISTS trg_orders_totals_insert
AFTER INSERT ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_leave
BEFORE UPDATE OF id, user_id, status, created_at, completed_at, total_amount, currency, fx_rate, customer_name ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_update
AFTER UPDATE OF id, user_id, status, created_at, completed_at, total_amount, currency, fx_rate, customer_name ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_delete
BEFORE DELETE ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_insert
AFTER INSERT ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_leave
BEFORE UPDATE OF user_id, status, created_at, finished_at, printer_id, order_id, filament_cost, duration_minutes,
                 actual_revenue, catalog_price, quantity, total_cost, currency, fx_rate ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_update
AFTER UPDATE OF user_id, status, created_at, finished_at, printer_id, order_id, filament_cost, duration_minutes,
                actual_revenue, catalog_price, quantity, total_cost, currency, fx_rate ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_delete
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_insert
AFTER INSERT ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_leave
BEFORE UPDATE OF user_id, sold_at, total_price, total_cost, corrections_gross, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_update
AFTER UPDATE OF user_id, sold_at, total_price, total_cost, corrections_gross, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_delete
BEFORE DELETE ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (OLD.rowid, -1);
END;

-- An account's kept totals go with it, whatever its rows' own triggers left behind.
CREATE TRIGGER IF NOT EXISTS trg_user_delete_analytics_totals
AFTER DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM order_status_counts WHERE user_id = OLD.id;
    DELETE FROM print_job_status_counts WHERE user_id = OLD.id;
    DELETE FROM order_created_quarters WHERE user_id = OLD.id;
    DELETE FROM order_customer_counts WHERE user_id = OLD.id;
    DELETE FROM order_completed_quarters WHERE user_id = OLD.id;
    DELETE FROM print_job_created_quarters WHERE user_id = OLD.id;
    DELETE FROM print_job_finished_quarters WHERE user_id = OLD.id;
    DELETE FROM printer_job_earnings WHERE user_id = OLD.id;
    DELETE FROM sales_hour_totals WHERE user_id = OLD.id;
    DELETE FROM sales_channel_totals WHERE user_id = OLD.id;
END;
-- Trigram indexes of the texts the pages search in the tables that grow with the farm: a word
-- that occurs in few rows is found without folding every row of the account. They hold the texts
-- as stored (case_sensitive 1); trigram_query() asks for every spelling whose lowering holds the
-- word, and the search's own test on the row still decides. Contentless and without positions:
-- only which rows hold a trigram is kept, the rows themselves stay in their tables. The triggers
-- remove a row's old texts and add its new ones in the statement that writes it.
CREATE VIRTUAL TABLE IF NOT EXISTS orders_text USING fts5(
    customer_name, order_number, customer_contact,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
SELECT rowid, customer_name, order_number, customer_contact FROM orders;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_insert
AFTER INSERT ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
    VALUES (NEW.rowid, NEW.customer_name, NEW.order_number, NEW.customer_contact);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_update
AFTER UPDATE OF customer_name, order_number, customer_contact ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (orders_text, rowid, customer_name, order_number, customer_contact)
    VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.order_number, OLD.customer_contact);
    INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
    VALUES (NEW.rowid, NEW.customer_name, NEW.order_number, NEW.customer_contact);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_delete
AFTER DELETE ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (orders_text, rowid, customer_name, order_number, customer_contact)
    VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.order_number, OLD.customer_contact);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS sales_text USING fts5(
    customer_name, channel,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO sales_text (rowid, customer_name, channel) SELECT rowid, customer_name, channel FROM sales;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_insert
AFTER INSERT ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (rowid, customer_name, channel) VALUES (NEW.rowid, NEW.customer_name, NEW.channel);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_update
AFTER UPDATE OF customer_name, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (sales_text, rowid, customer_name, channel) VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.channel);
    INSERT INTO sales_text (rowid, customer_name, channel) VALUES (NEW.rowid, NEW.customer_name, NEW.channel);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_delete
AFTER DELETE ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (sales_text, rowid, customer_name, channel) VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.channel);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS shipping_labels_text USING fts5(
    tracking_number,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO shipping_labels_text (rowid, tracking_number) SELECT rowid, tracking_number FROM shipping_labels;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_insert
AFTER INSERT ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (rowid, tracking_number) VALUES (NEW.rowid, NEW.tracking_number);
END;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_update
AFTER UPDATE OF tracking_number ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (shipping_labels_text, rowid, tracking_number) VALUES ('delete', OLD.rowid, OLD.tracking_number);
    INSERT INTO shipping_labels_text (rowid, tracking_number) VALUES (NEW.rowid, NEW.tracking_number);
END;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_delete
AFTER DELETE ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (shipping_labels_text, rowid, tracking_number) VALUES ('delete', OLD.rowid, OLD.tracking_number);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS contacts_text USING fts5(
    company_name, contact_name, email, city, tags,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
SELECT rowid, company_name, contact_name, email, city, tags FROM contacts;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_insert
AFTER INSERT ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
    VALUES (NEW.rowid, NEW.company_name, NEW.contact_name, NEW.email, NEW.city, NEW.tags);
END;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_update
AFTER UPDATE OF company_name, contact_name, email, city, tags ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (contacts_text, rowid, company_name, contact_name, email, city, tags)
    VALUES ('delete', OLD.rowid, OLD.company_name, OLD.contact_name, OLD.email, OLD.city, OLD.tags);
    INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
    VALUES (NEW.rowid, NEW.company_name, NEW.contact_name, NEW.email, NEW.city, NEW.tags);
END;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_delete
AFTER DELETE ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (contacts_text, rowid, company_name, contact_name, email, city, tags)
    VALUES ('delete', OLD.rowid, OLD.company_name, OLD.contact_name, OLD.email, OLD.city, OLD.tags);
END;

-- The documents' numbers and counterparties in a trigram index, as the other searched
-- tables have theirs (see above): the payment dialog's invoice search finds a number or a
-- customer among a million documents without folding each one.
CREATE VIRTUAL TABLE IF NOT EXISTS documents_text USING fts5(
    doc_number, counterparty_name,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO documents_text (rowid, doc_number, counterparty_name) SELECT rowid, doc_number, counterparty_name FROM documents;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_insert
AFTER INSERT ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (rowid, doc_number, counterparty_name) VALUES (NEW.rowid, NEW.doc_number, NEW.counterparty_name);
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_update
AFTER UPDATE OF doc_number, counterparty_name ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (documents_text, rowid, doc_number, counterparty_name)
    VALUES ('delete', OLD.rowid, OLD.doc_number, OLD.counterparty_name);
    INSERT INTO documents_text (rowid, doc_number, counterparty_name) VALUES (NEW.rowid, NEW.doc_number, NEW.counterparty_name);
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_delete
AFTER DELETE ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (documents_text, rowid, doc_number, counterparty_name)
    VALUES ('delete', OLD.rowid, OLD.doc_number, OLD.counterparty_name);
END;
-- A quote's tiers are alternatives the customer takes one of: the quote totals what its first
-- tier does. Quotes written earlier totalled all their tiers.
UPDATE documents
   SET total_net = (SELECT i.net_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1),
       total_vat = (SELECT i.vat_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1),
       total_gross = (SELECT i.gross_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1)
 WHERE doc_type = 'QUOTE' AND (SELECT COUNT(*) FROM document_items i WHERE i.document_id = documents.id) > 1;

-- The gross a quote states is that of the price it states (its chosen margin's, at the quote's
-- 23 %), halves rounded up on the decimal value as the application rounds money.
UPDATE quote_details
   SET unit_gross_price = round(custom_unit_price + round(custom_unit_price * 23 / 100.0 + 0.0000001, 2) + 0.0000001, 2)
 WHERE typeof(custom_unit_price) IN ('integer', 'real') AND custom_unit_price >= 0;
-- A job posted to the webhook carries the core's delivery id: the row that
-- records it is keyed on it, so a delivery that reaches two pages is one job.
ALTER TABLE print_jobs ADD COLUMN webhook_delivery_id TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS idx_print_jobs_webhook_delivery ON print_jobs(webhook_delivery_id)
  WHERE webhook_delivery_id IS NOT NULL;
