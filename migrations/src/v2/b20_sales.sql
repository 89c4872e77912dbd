-- Automatic-quote settings, recurring orders, customer scoring, automatic
-- quotes, dynamic pricing, and composite indexes for the sales lists.

ALTER TABLE settings ADD COLUMN quote_layer_height REAL NOT NULL DEFAULT 0.2;
ALTER TABLE settings ADD COLUMN quote_print_speed REAL NOT NULL DEFAULT 50;
ALTER TABLE settings ADD COLUMN quote_infill REAL NOT NULL DEFAULT 20;
ALTER TABLE settings ADD COLUMN quote_setup_minutes REAL NOT NULL DEFAULT 5;

CREATE INDEX IF NOT EXISTS idx_orders_user_id_created_at ON orders(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_id_status ON orders(user_id, status);
CREATE INDEX IF NOT EXISTS idx_orders_contact_id_created_at ON orders(contact_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_sales_user_id_created_at ON sales(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_sales_contact_id_created_at ON sales(contact_id, created_at DESC);

-- Schedules stay when their account is deleted.
CREATE TABLE IF NOT EXISTS recurring_orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'biweekly', 'monthly', 'quarterly', 'custom')),
    interval_days INTEGER,
    next_due_date TEXT NOT NULL,
    last_generated_at TEXT,
    auto_invoice INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'paused', 'cancelled', 'completed')),
    total_generated INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_user_id ON recurring_orders(user_id, next_due_date);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_status ON recurring_orders(status);

CREATE TRIGGER IF NOT EXISTS trg_recurring_orders_updated_at
AFTER UPDATE ON recurring_orders
FOR EACH ROW
BEGIN
    UPDATE recurring_orders SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS customer_scores (
    id TEXT PRIMARY KEY,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    score REAL NOT NULL DEFAULT 0,
    tier TEXT NOT NULL DEFAULT 'standard',
    order_count INTEGER NOT NULL DEFAULT 0,
    total_revenue REAL NOT NULL DEFAULT 0,
    avg_order_value REAL NOT NULL DEFAULT 0,
    repeat_rate REAL NOT NULL DEFAULT 0,
    last_order_days INTEGER NOT NULL DEFAULT 9999,
    computed_at TEXT NOT NULL DEFAULT (datetime('now')),
    recency_score REAL NOT NULL DEFAULT 0,
    frequency_score REAL NOT NULL DEFAULT 0,
    monetary_score REAL NOT NULL DEFAULT 0,
    payment_reliability REAL NOT NULL DEFAULT 0,
    last_order_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_customer_scores_contact ON customer_scores(contact_id);
CREATE INDEX IF NOT EXISTS idx_customer_scores_user ON customer_scores(user_id);
CREATE INDEX IF NOT EXISTS idx_customer_scores_tier ON customer_scores(tier);
-- The scoring writes against this with an insert that updates on conflict.
CREATE UNIQUE INDEX IF NOT EXISTS idx_customer_scores_contact_user ON customer_scores(contact_id, user_id);

CREATE TABLE IF NOT EXISTS scoring_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    weight_order_count REAL NOT NULL DEFAULT 25,
    weight_revenue REAL NOT NULL DEFAULT 35,
    weight_avg_value REAL NOT NULL DEFAULT 20,
    weight_recency REAL NOT NULL DEFAULT 20,
    vip_threshold REAL NOT NULL DEFAULT 75,
    low_threshold REAL NOT NULL DEFAULT 30,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    weight_payment REAL NOT NULL DEFAULT 20,
    recalculation_interval_days INTEGER NOT NULL DEFAULT 7,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_recalculated_at TEXT
);

CREATE TABLE IF NOT EXISTS tier_transitions (
    id TEXT PRIMARY KEY,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    old_tier TEXT NOT NULL,
    new_tier TEXT NOT NULL,
    old_score REAL NOT NULL,
    new_score REAL NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_contact ON tier_transitions(contact_id);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_user ON tier_transitions(user_id);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_changed_at ON tier_transitions(changed_at);

-- Quotes stay when their account is deleted.
CREATE TABLE IF NOT EXISTS auto_quotes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    stl_filename TEXT NOT NULL,
    volume_cm3 REAL NOT NULL,
    surface_area_cm2 REAL,
    bounding_box_json TEXT,
    triangle_count INTEGER,
    complexity_score REAL,
    support_ratio REAL,
    estimated_time_min REAL NOT NULL,
    estimated_cost REAL NOT NULL,
    suggested_price REAL NOT NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_user_id ON auto_quotes(user_id, created_at DESC);

CREATE TABLE IF NOT EXISTS quote_accuracy (
    id TEXT PRIMARY KEY,
    quote_id TEXT NOT NULL REFERENCES auto_quotes(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    actual_time_min REAL,
    actual_cost REAL,
    time_accuracy_pct REAL,
    cost_accuracy_pct REAL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_quote_accuracy_quote_id ON quote_accuracy(quote_id);

CREATE TABLE IF NOT EXISTS dynamic_pricing_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 0,
    utilization_threshold REAL NOT NULL DEFAULT 80,
    high_multiplier REAL NOT NULL DEFAULT 1.15,
    low_multiplier REAL NOT NULL DEFAULT 0.90,
    vip_discount REAL NOT NULL DEFAULT 10,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_config_user ON dynamic_pricing_config(user_id);

-- utilization and multiplier have no default: every insert must give them.
CREATE TABLE IF NOT EXISTS dynamic_pricing_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    utilization REAL NOT NULL,
    multiplier REAL NOT NULL,
    reason TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
ALTER TABLE dynamic_pricing_log ADD COLUMN timestamp TEXT;
ALTER TABLE dynamic_pricing_log ADD COLUMN base_price REAL NOT NULL DEFAULT 0;
ALTER TABLE dynamic_pricing_log ADD COLUMN final_price REAL NOT NULL DEFAULT 0;
ALTER TABLE dynamic_pricing_log ADD COLUMN vip_discount REAL NOT NULL DEFAULT 0;
UPDATE dynamic_pricing_log
   SET timestamp = COALESCE(NULLIF(created_at, ''), datetime('now'))
 WHERE timestamp IS NULL OR timestamp = '';
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_user ON dynamic_pricing_log(user_id);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_created ON dynamic_pricing_log(created_at);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_ts ON dynamic_pricing_log(user_id, timestamp);

-- Tier discounts shared by all accounts. category_id and model_id are
-- INTEGER here although model ids are text elsewhere.
CREATE TABLE IF NOT EXISTS dynamic_pricing_rules (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    tier TEXT NOT NULL CHECK (tier IN ('vip', 'standard', 'low')),
    discount_pct REAL NOT NULL DEFAULT 0 CHECK (discount_pct >= 0 AND discount_pct <= 100),
    min_order_value REAL,
    max_discount_amount REAL,
    valid_from TEXT,
    valid_to TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    applies_to TEXT NOT NULL DEFAULT 'all' CHECK (applies_to IN ('all', 'category', 'model')),
    category_id INTEGER,
    model_id INTEGER,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_dpr_tier_enabled ON dynamic_pricing_rules(tier, enabled);
CREATE INDEX IF NOT EXISTS idx_dpr_applies_to ON dynamic_pricing_rules(applies_to);
