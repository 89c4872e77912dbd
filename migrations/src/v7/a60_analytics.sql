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

