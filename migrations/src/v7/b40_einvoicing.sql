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
