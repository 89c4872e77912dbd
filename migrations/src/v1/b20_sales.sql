-- Pricing settings, customers, orders, sales, fee presets and the portal.

-- Created with only user_id; every other column takes its default.
CREATE TABLE IF NOT EXISTS settings (
    user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    electricity_price_per_kwh REAL NOT NULL DEFAULT 1.00,
    labor_rate_per_hour REAL NOT NULL DEFAULT 35.00,
    depreciation_per_hour REAL NOT NULL DEFAULT 2.50,
    default_extra_cost REAL NOT NULL DEFAULT 0.00,
    default_margin_percent REAL NOT NULL DEFAULT 30.00,
    currency TEXT NOT NULL DEFAULT 'PLN',
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    min_margin_percent REAL NOT NULL DEFAULT 10.00,
    catalog_margin_percent REAL NOT NULL DEFAULT 60.00,
    vat_rate REAL NOT NULL DEFAULT 23.00,
    monthly_fixed_costs REAL NOT NULL DEFAULT 0.00,
    default_packaging_cost REAL NOT NULL DEFAULT 0.00,
    default_shipping_cost REAL NOT NULL DEFAULT 0.00,
    setup_cost_per_job REAL NOT NULL DEFAULT 0.00,
    postprocessing_cost_per_unit REAL NOT NULL DEFAULT 0.00,
    qc_cost_per_unit REAL NOT NULL DEFAULT 0.00,
    reporting_currency TEXT NOT NULL DEFAULT 'PLN',
    fx_active_currencies TEXT NOT NULL DEFAULT 'PLN,EUR,USD',
    default_nozzle_wear_cost REAL NOT NULL DEFAULT 0,
    default_build_plate_cost REAL NOT NULL DEFAULT 0,
    default_drying_cost REAL NOT NULL DEFAULT 0,
    default_marketplace_fee_pct REAL NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS contacts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL DEFAULT 'customer',
    company_name TEXT,
    contact_name TEXT,
    email TEXT,
    phone TEXT,
    nip TEXT,
    street TEXT,
    postal_code TEXT,
    city TEXT,
    country TEXT DEFAULT 'Polska',
    tags TEXT,
    source TEXT,
    total_orders INTEGER NOT NULL DEFAULT 0,
    total_revenue REAL NOT NULL DEFAULT 0,
    last_order_at TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_contacts_user ON contacts(user_id);
CREATE INDEX IF NOT EXISTS idx_contacts_type ON contacts(user_id, type);

CREATE TABLE IF NOT EXISTS orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    order_number TEXT,
    customer_name TEXT NOT NULL,
    customer_contact TEXT,
    status TEXT NOT NULL DEFAULT 'new',
    priority TEXT NOT NULL DEFAULT 'normal',
    total_amount REAL NOT NULL DEFAULT 0,
    due_date TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_orders_user ON orders(user_id);

-- Shipping labels carry no declared reference to their order.
CREATE TRIGGER IF NOT EXISTS trg_order_delete_shipping_labels
BEFORE DELETE ON orders
FOR EACH ROW
BEGIN
    DELETE FROM shipping_labels WHERE order_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS order_items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    description TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    unit_price REAL NOT NULL DEFAULT 0,
    line_total REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items(order_id);

CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    customer_name TEXT,
    channel TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    unit_price REAL NOT NULL DEFAULT 0,
    total_price REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    profit REAL NOT NULL DEFAULT 0,
    sold_at TEXT NOT NULL DEFAULT (datetime('now')),
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    vat_rate REAL NOT NULL DEFAULT 23.00,
    net_price REAL NOT NULL DEFAULT 0,
    vat_amount REAL NOT NULL DEFAULT 0,
    gross_price REAL NOT NULL DEFAULT 0,
    shipping_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    margin_percent REAL NOT NULL DEFAULT 0,
    markup_percent REAL NOT NULL DEFAULT 0,
    document_id TEXT,
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_sales_user ON sales(user_id);
CREATE INDEX IF NOT EXISTS idx_sales_date ON sales(user_id, sold_at);

-- Shared by all accounts. A new rate is a new row with a later applies_from;
-- the old row then gets an applies_to.
CREATE TABLE IF NOT EXISTS marketplace_fee_presets (
    id TEXT PRIMARY KEY,
    marketplace TEXT NOT NULL,
    fee_pct REAL NOT NULL,
    fee_min REAL,
    fee_max REAL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    applies_from TEXT NOT NULL DEFAULT (datetime('now')),
    applies_to TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_mfp_marketplace_from ON marketplace_fee_presets(marketplace, applies_from);
CREATE INDEX IF NOT EXISTS idx_mfp_active ON marketplace_fee_presets(marketplace, applies_to);

CREATE TRIGGER IF NOT EXISTS trg_mfp_updated_at
AFTER UPDATE ON marketplace_fee_presets
FOR EACH ROW
BEGIN
    UPDATE marketplace_fee_presets SET updated_at = datetime('now') WHERE id = NEW.id;
END;

INSERT OR IGNORE INTO marketplace_fee_presets
    (id, marketplace, fee_pct, fee_min, currency, applies_from, applies_to, notes)
VALUES
    ('mfp_allegro_2024', 'allegro', 10.0, 0.5, 'PLN', '2024-01-01 00:00:00', NULL,
     'Standard rate, 10% from final price including shipping. Fee_min 0.5 PLN per transaction.'),
    ('mfp_ebay_2025', 'ebay', 12.5, NULL, 'EUR', '2025-01-01 00:00:00', NULL,
     'Final value fee for category Hobby/Crafts. Excludes payment processing (~3%).'),
    ('mfp_etsy_2024', 'etsy', 6.5, NULL, 'EUR', '2024-04-01 00:00:00', NULL,
     '6.5% transaction fee + listing $0.20 + payment processing 4-6% (NOT included in fee_pct).'),
    ('mfp_amazon_2024', 'amazon', 15.0, NULL, 'EUR', '2024-01-01 00:00:00', NULL,
     'Referral fee 15% for Home & Garden category. Marketplace stub — full integration in v2.'),
    ('mfp_olx_2024', 'olx', 0.0, 0.0, 'PLN', '2024-01-01 00:00:00', NULL,
     'Free listings for individual sellers. Premium options (paid promotion) handled separately.');

-- Rows go with their account through a delete trigger on users.
CREATE TABLE IF NOT EXISTS portal_branding (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    logo_path TEXT,
    primary_color TEXT DEFAULT '#2563eb',
    company_name TEXT NOT NULL,
    contact_email TEXT NOT NULL,
    contact_phone TEXT,
    updated_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS portal_sessions (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    order_number TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    last_activity_at TEXT DEFAULT (datetime('now')),
    expires_at TEXT NOT NULL
);
