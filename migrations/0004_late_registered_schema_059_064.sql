-- Staggered start: peak power of one heating printer and how long heating takes.

ALTER TABLE power_management ADD COLUMN per_printer_peak_w INTEGER NOT NULL DEFAULT 350;
ALTER TABLE power_management ADD COLUMN heating_time_min INTEGER NOT NULL DEFAULT 3;
-- Dynamic-pricing bounds and scopes, VIP discounts, portal quoting limits
-- and the origin of automatic quotes.

ALTER TABLE dynamic_pricing_config ADD COLUMN high_utilization_threshold REAL NOT NULL DEFAULT 80;
ALTER TABLE dynamic_pricing_config ADD COLUMN low_utilization_threshold REAL NOT NULL DEFAULT 40;
ALTER TABLE dynamic_pricing_config ADD COLUMN surge_pct REAL NOT NULL DEFAULT 10;
ALTER TABLE dynamic_pricing_config ADD COLUMN discount_pct REAL NOT NULL DEFAULT 10;
ALTER TABLE dynamic_pricing_config ADD COLUMN lookback_days INTEGER NOT NULL DEFAULT 7;
ALTER TABLE dynamic_pricing_config ADD COLUMN min_multiplier REAL NOT NULL DEFAULT 0.8;
ALTER TABLE dynamic_pricing_config ADD COLUMN max_multiplier REAL NOT NULL DEFAULT 1.3;
ALTER TABLE dynamic_pricing_config ADD COLUMN apply_to_quotes INTEGER NOT NULL DEFAULT 1;
ALTER TABLE dynamic_pricing_config ADD COLUMN apply_to_marketplace INTEGER NOT NULL DEFAULT 0;
ALTER TABLE dynamic_pricing_config ADD COLUMN apply_to_portal INTEGER NOT NULL DEFAULT 0;

ALTER TABLE scoring_config ADD COLUMN vip_discount_pct REAL NOT NULL DEFAULT 5;

-- "app" for quotes made inside the system, "portal" for portal requests.
ALTER TABLE auto_quotes ADD COLUMN source TEXT NOT NULL DEFAULT 'app';
CREATE INDEX IF NOT EXISTS idx_auto_quotes_source ON auto_quotes(source);

ALTER TABLE settings ADD COLUMN portal_markup_pct REAL NOT NULL DEFAULT 15.0;
ALTER TABLE settings ADD COLUMN portal_auto_quote_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE settings ADD COLUMN portal_max_file_size_mb INTEGER NOT NULL DEFAULT 50;
ALTER TABLE settings ADD COLUMN portal_quote_rate_limit INTEGER NOT NULL DEFAULT 10;

ALTER TABLE orders ADD COLUMN vip_discount_applied REAL NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS idx_orders_vip_discount ON orders(user_id, vip_discount_applied);
-- Learned weight of category rules.

ALTER TABLE category_rules ADD COLUMN confidence REAL NOT NULL DEFAULT 0.5;
