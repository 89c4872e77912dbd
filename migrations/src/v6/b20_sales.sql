-- Marketplace import data on orders and their lines, payment and completion
-- of orders, limits and reminders of recurring orders, and indexes for the
-- deletes and joins on sales references.

ALTER TABLE orders ADD COLUMN external_id TEXT;
ALTER TABLE orders ADD COLUMN marketplace TEXT;
ALTER TABLE orders ADD COLUMN customer_email TEXT;
ALTER TABLE orders ADD COLUMN shipping_address TEXT;
ALTER TABLE orders ADD COLUMN has_unmapped_products INTEGER;
-- "paid" marks a paid order (read by customer scoring); completed_at is the
-- instant the order was completed (read by analytics). Null until set.
ALTER TABLE orders ADD COLUMN payment_status TEXT;
ALTER TABLE orders ADD COLUMN completed_at TEXT;

ALTER TABLE order_items ADD COLUMN sku TEXT;
ALTER TABLE order_items ADD COLUMN position INTEGER;

ALTER TABLE recurring_orders ADD COLUMN max_occurrences INTEGER;
ALTER TABLE recurring_orders ADD COLUMN notify_days_before INTEGER;

CREATE INDEX IF NOT EXISTS idx_order_items_model_id ON order_items(model_id);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_order_id ON recurring_orders(order_id);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_contact_id ON recurring_orders(contact_id);
CREATE INDEX IF NOT EXISTS idx_sales_model_id ON sales(model_id);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_printer_id ON auto_quotes(printer_id);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_filament_id ON auto_quotes(filament_id);
CREATE INDEX IF NOT EXISTS idx_quote_accuracy_print_job_id ON quote_accuracy(print_job_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_portal_branding_user_id ON portal_branding(user_id);
-- Customer scores group one account's orders by contact.
CREATE INDEX IF NOT EXISTS idx_orders_user_id_contact_id ON orders(user_id, contact_id);
