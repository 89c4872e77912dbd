-- Marketplace accounts, listings, categories, order synchronisation, Allegro
-- and shipping labels.

-- Several accounts per platform are allowed, told apart by account_label.
CREATE TABLE IF NOT EXISTS marketplace_accounts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    account_label TEXT,
    client_id TEXT,
    client_secret TEXT,
    access_token TEXT,
    refresh_token TEXT,
    token_expires_at TEXT,
    scope TEXT,
    marketplace_id TEXT,
    shop_id TEXT,
    metadata_json TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_ma_uniq ON marketplace_accounts(user_id, platform, account_label);

CREATE TABLE IF NOT EXISTS marketplace_listings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES marketplace_accounts(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    platform TEXT NOT NULL,
    external_id TEXT,
    external_url TEXT,
    title TEXT NOT NULL,
    description_pl TEXT,
    description_en TEXT,
    description_de TEXT,
    active_language TEXT DEFAULT 'pl',
    category_external_id TEXT,
    price REAL NOT NULL,
    currency TEXT DEFAULT 'PLN',
    quantity INTEGER NOT NULL DEFAULT 0,
    condition TEXT DEFAULT 'NEW',
    status TEXT NOT NULL DEFAULT 'draft',
    sync_status TEXT DEFAULT 'pending',
    sync_error TEXT,
    last_synced_at TEXT,
    metadata_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    listing_currency TEXT,
    fx_rate_at_listing REAL,
    fx_rate_date TEXT,
    fee_override REAL
);
CREATE INDEX IF NOT EXISTS idx_ml_user ON marketplace_listings(user_id);
CREATE INDEX IF NOT EXISTS idx_ml_model ON marketplace_listings(model_id);
CREATE INDEX IF NOT EXISTS idx_ml_status ON marketplace_listings(status);

-- Cached category trees, shared by all accounts.
CREATE TABLE IF NOT EXISTS marketplace_categories (
    id TEXT PRIMARY KEY,
    platform TEXT NOT NULL,
    marketplace_id TEXT NOT NULL DEFAULT 'default',
    external_id TEXT NOT NULL,
    parent_external_id TEXT,
    name TEXT NOT NULL,
    full_path TEXT NOT NULL,
    level INTEGER NOT NULL DEFAULT 0,
    is_leaf INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT,
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_mc_uniq ON marketplace_categories(platform, marketplace_id, external_id);
CREATE INDEX IF NOT EXISTS idx_mc_parent ON marketplace_categories(platform, marketplace_id, parent_external_id);
CREATE INDEX IF NOT EXISTS idx_mc_leaf ON marketplace_categories(platform, marketplace_id, is_leaf);

CREATE TABLE IF NOT EXISTS model_category_mappings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    marketplace_id TEXT,
    category_external_id TEXT NOT NULL,
    category_full_path TEXT,
    attributes_json TEXT,
    auto_assigned INTEGER NOT NULL DEFAULT 0,
    confidence REAL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
-- Rows with a null marketplace_id do not collide.
CREATE UNIQUE INDEX IF NOT EXISTS idx_mcm_uniq ON model_category_mappings(user_id, model_id, platform, marketplace_id);

CREATE TABLE IF NOT EXISTS category_rules (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    marketplace_id TEXT,
    keywords TEXT NOT NULL,
    category_external_id TEXT NOT NULL,
    category_full_path TEXT,
    priority INTEGER DEFAULT 0,
    match_count INTEGER DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_cr_platform ON category_rules(user_id, platform);

CREATE TABLE IF NOT EXISTS ai_descriptions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    language TEXT NOT NULL,
    description TEXT NOT NULL,
    ai_provider TEXT,
    prompt_used TEXT,
    suggested_category_json TEXT,
    generated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_aid_model ON ai_descriptions(model_id, platform, language);

-- The tables below carry user_id without a declared reference; their rows go
-- with the account through delete triggers on users.
CREATE TABLE IF NOT EXISTS marketplace_connections (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL CHECK (marketplace IN ('allegro', 'amazon', 'etsy')),
    credentials_encrypted TEXT NOT NULL,
    status TEXT DEFAULT 'disconnected',
    sync_interval_minutes INTEGER DEFAULT 15,
    last_sync_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

-- Written with INSERT OR REPLACE; model_id rows go with the model through a
-- delete trigger on models.
CREATE TABLE IF NOT EXISTS sku_mappings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    external_sku TEXT NOT NULL,
    model_id TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    UNIQUE (user_id, marketplace, external_sku)
);

CREATE TABLE IF NOT EXISTS marketplace_sync_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    direction TEXT NOT NULL CHECK (direction IN ('import', 'export')),
    items_synced INTEGER DEFAULT 0,
    items_skipped INTEGER DEFAULT 0,
    errors_count INTEGER DEFAULT 0,
    error_details TEXT,
    started_at TEXT NOT NULL,
    completed_at TEXT,
    status TEXT DEFAULT 'running'
);
CREATE INDEX IF NOT EXISTS idx_marketplace_sync_log_user_id ON marketplace_sync_log(user_id);

CREATE TABLE IF NOT EXISTS marketplace_status_queue (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    order_id TEXT NOT NULL,
    external_order_id TEXT NOT NULL,
    new_status TEXT NOT NULL,
    queued_at TEXT DEFAULT (datetime('now')),
    sent_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_marketplace_status_queue_user_id ON marketplace_status_queue(user_id);

CREATE TABLE IF NOT EXISTS allegro_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL DEFAULT '',
    client_secret TEXT NOT NULL DEFAULT '',
    access_token TEXT,
    refresh_token TEXT,
    token_expires_at TEXT,
    sandbox INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS allegro_offers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    allegro_offer_id TEXT,
    title TEXT NOT NULL,
    price REAL NOT NULL DEFAULT 0,
    quantity INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'draft',
    category_id TEXT,
    last_synced_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_allegro_offers_user ON allegro_offers(user_id);

-- order_id has no declared reference; labels go with their order through a
-- delete trigger on orders.
CREATE TABLE IF NOT EXISTS shipping_labels (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    order_id TEXT NOT NULL,
    carrier TEXT NOT NULL CHECK (carrier IN ('inpost', 'dpd', 'dhl', 'poczta_polska')),
    tracking_number TEXT,
    label_pdf_path TEXT,
    cost REAL DEFAULT 0,
    paczkomat_id TEXT,
    status TEXT DEFAULT 'created',
    error_message TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_shipping_labels_order ON shipping_labels(order_id);
