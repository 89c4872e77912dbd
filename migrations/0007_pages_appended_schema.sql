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
-- The print jobs and production orders pages read the newest rows first and stop at the
-- page's last one: with the id as the tie-break in the index, no sort of the matches is needed.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_created_id ON print_jobs(user_id, created_at DESC, id DESC);
CREATE INDEX IF NOT EXISTS idx_production_orders_user_created_id ON production_orders(user_id, created_at DESC, id DESC);

-- Indexes for the analytics figures and the dashboard, so that each reads its
-- window or its index entries instead of the account's whole tables.

-- Each printer's earnings from its completed jobs, summed on the index alone.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_status_printer_revenue
    ON print_jobs(user_id, status, printer_id, actual_revenue, catalog_price, quantity, currency, fx_rate);
-- The jobs of an order. Only linked jobs are in it, so the many jobs without an
-- order never make a look-up by order seem dearer than reading every job.
CREATE INDEX IF NOT EXISTS idx_print_jobs_order_linked ON print_jobs(order_id, user_id) WHERE order_id IS NOT NULL;
-- Orders completed in a window (fulfilment time).
CREATE INDEX IF NOT EXISTS idx_orders_user_completed ON orders(user_id, completed_at);
-- Orders by customer (returning customers), counted on the index alone.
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

-- The orders and shipping pages list an account's orders newest first with both stored time forms
-- compared as instants; the rowid every index ends in breaks ties, so a page needs no sort.
CREATE INDEX IF NOT EXISTS idx_orders_user_instant ON orders(user_id, julianday(created_at));
-- The shipping cost report's customer filter: an account's distinct customer names in order.
CREATE INDEX IF NOT EXISTS idx_orders_user_customer ON orders(user_id, customer_name);
-- Indexes for the documents page, the warehouse register and the finance figures.

-- One account's documents of a type, newest first (the page's lists), their ids read on the index alone.
CREATE INDEX IF NOT EXISTS idx_documents_user_type_created ON documents(user_id, doc_type, created_at, id);
-- An account's receivables by due date (overdue invoices and aging).
CREATE INDEX IF NOT EXISTS idx_documents_user_type_due ON documents(user_id, doc_type, due_date);
-- An account's payments over a date range (payment methods).
CREATE INDEX IF NOT EXISTS idx_payments_user_date ON payments(user_id, payment_date);
-- Indexes for the e-invoicing, tax-file and invoicing-service reads.

-- A month's documents of an account for the tax file.
CREATE INDEX IF NOT EXISTS idx_documents_user_issue_date ON documents(user_id, issue_date);
-- Invoices changed since a sync, compared as instants whatever their written form.
CREATE INDEX IF NOT EXISTS idx_documents_user_updated_instant ON documents(user_id, julianday(updated_at));
-- A received invoice already booked by the account.
CREATE INDEX IF NOT EXISTS idx_documents_user_ksef_number ON documents(user_id, ksef_number);
-- The latest export of an invoice to one service.
CREATE INDEX IF NOT EXISTS idx_accounting_exports_invoice ON accounting_exports(user_id, platform, invoice_id, created_at);
-- An account's export history, newest first.
CREATE INDEX IF NOT EXISTS idx_jpk_exports_user_created ON jpk_exports(user_id, created_at);
-- Indexes for the marketplace order import.

-- The external ids an account already imported from one marketplace.
CREATE INDEX IF NOT EXISTS idx_orders_user_marketplace_external ON orders(user_id, marketplace, external_id);
