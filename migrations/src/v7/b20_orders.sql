-- The orders and shipping pages list an account's orders newest first with both stored time forms
-- compared as instants; the rowid every index ends in breaks ties, so a page needs no sort.
CREATE INDEX IF NOT EXISTS idx_orders_user_instant ON orders(user_id, julianday(created_at));
-- The sales register lists an account's sales newest first the same way, by the instant sold_at names.
CREATE INDEX IF NOT EXISTS idx_sales_user_instant ON sales(user_id, julianday(sold_at));
-- The contacts page lists an account's contacts newest first the same way, all of them or those of
-- one type.
CREATE INDEX IF NOT EXISTS idx_contacts_user_instant ON contacts(user_id, julianday(created_at));
CREATE INDEX IF NOT EXISTS idx_contacts_user_type_instant ON contacts(user_id, type, julianday(created_at));
