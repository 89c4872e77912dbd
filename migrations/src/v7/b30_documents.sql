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
