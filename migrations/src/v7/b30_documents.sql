-- Indexes for the documents page, the warehouse register and the finance figures.

-- One account's documents of a type, newest first (the page's lists), their ids read on the index alone.
CREATE INDEX IF NOT EXISTS idx_documents_user_type_created ON documents(user_id, doc_type, created_at, id);
-- An account's receivables by due date (overdue invoices and aging).
CREATE INDEX IF NOT EXISTS idx_documents_user_type_due ON documents(user_id, doc_type, due_date);
-- An account's payments over a date range (payment methods).
CREATE INDEX IF NOT EXISTS idx_payments_user_date ON payments(user_id, payment_date);
