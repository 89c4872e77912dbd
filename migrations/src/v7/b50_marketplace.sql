-- Indexes for the marketplace order import.

-- The external ids an account already imported from one marketplace.
CREATE INDEX IF NOT EXISTS idx_orders_user_marketplace_external ON orders(user_id, marketplace, external_id);
