-- Indexes for the deletes and joins on document references.

CREATE INDEX IF NOT EXISTS idx_documents_sale_id ON documents(sale_id);
CREATE INDEX IF NOT EXISTS idx_documents_order_id ON documents(order_id);
CREATE INDEX IF NOT EXISTS idx_document_items_model_id ON document_items(model_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_payments_user_id ON payments(user_id);
CREATE INDEX IF NOT EXISTS idx_operating_costs_user_id ON operating_costs(user_id);
CREATE INDEX IF NOT EXISTS idx_accounting_connections_user_id ON accounting_connections(user_id);
