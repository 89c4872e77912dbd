
-- Receivables are invoices only, whatever their due date. A pro forma is a request for payment,
-- not money owed: its invoice is the receivable. An invoice without a due date is due at its
-- issue date. The view, the partial index of a customer's receivables and the kept counts are
-- made again on that rule, and the triggers that move the counts also follow the issue date.
DROP TRIGGER IF EXISTS trg_documents_counts_leave;
DROP TRIGGER IF EXISTS trg_documents_counts_update;
DROP INDEX IF EXISTS idx_documents_open_customer_due;
DROP VIEW IF EXISTS open_receivables;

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

CREATE INDEX IF NOT EXISTS idx_documents_open_customer_due ON documents(user_id,
    COALESCE(NULLIF(counterparty_name, ''), NULLIF(sale_id, ''), NULLIF(order_id, ''), 'unknown'),
    COALESCE(NULLIF(due_date, ''), issue_date, '') || ' ' || id)
 WHERE doc_type = 'FV' AND status NOT IN ('draft', 'cancelled', 'received', 'paid', 'invoiced');

DELETE FROM receivable_days;
DELETE FROM receivable_customers;
DELETE FROM receivable_customer_days;
INSERT INTO receivable_days (user_id, due_date, open_count, open_cents)
SELECT user_id, due_date, COUNT(*), SUM(open_cents) FROM open_receivables GROUP BY user_id, due_date;
INSERT INTO receivable_customers (user_id, customer, first_due, first_name, open_count, open_cents, undated_cents)
SELECT user_id, customer, MIN(due_date || ' ' || id), NULL, COUNT(*), SUM(open_cents), COALESCE(SUM(CASE WHEN due_day IS NULL THEN open_cents END), 0)
  FROM open_receivables GROUP BY user_id, customer;
UPDATE receivable_customers SET first_name = (SELECT r.counterparty_name FROM open_receivables r WHERE r.user_id = receivable_customers.user_id
    AND r.customer = receivable_customers.customer ORDER BY r.due_date || ' ' || r.id LIMIT 1);
INSERT INTO receivable_customer_days (user_id, customer, due_day, open_count, open_cents)
SELECT user_id, customer, due_day, COUNT(*), SUM(open_cents) FROM open_receivables WHERE due_day IS NOT NULL GROUP BY user_id, customer, due_day;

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

-- What the farm owes back: invoices paid beyond what they come to once corrected, found without
-- a pass over every document.
CREATE INDEX IF NOT EXISTS idx_documents_overpaid ON documents(user_id)
 WHERE doc_type = 'FV' AND round(paid_total * 100) > round((total_gross + corrections_gross) * 100);

-- An account's receivables by the date they are due (the overdue list reads those of a few dates):
-- only the documents the view can show.
CREATE INDEX IF NOT EXISTS idx_documents_open_due ON documents(user_id, doc_type, COALESCE(NULLIF(due_date, ''), issue_date, ''))
 WHERE doc_type = 'FV' AND status NOT IN ('draft', 'cancelled', 'received', 'paid', 'invoiced');
