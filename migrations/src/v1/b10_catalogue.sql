-- Catalogue, materials and finished-goods stock.

CREATE TABLE IF NOT EXISTS models (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    sku TEXT,
    category TEXT,
    description TEXT,
    default_price REAL NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    stl_path TEXT,
    stl_filename TEXT,
    min_price REAL NOT NULL DEFAULT 0,
    catalog_price REAL NOT NULL DEFAULT 0,
    photo_path TEXT,
    photo_prompt TEXT
);
CREATE INDEX IF NOT EXISTS idx_models_user ON models(user_id);

-- SKU mappings carry no declared reference to their model, so they go here.
CREATE TRIGGER IF NOT EXISTS trg_model_delete_sku_mappings
BEFORE DELETE ON models
FOR EACH ROW
BEGIN
    DELETE FROM sku_mappings WHERE model_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS model_bom (
    id TEXT PRIMARY KEY,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    description TEXT NOT NULL,
    quantity_g REAL NOT NULL DEFAULT 0,
    position INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS idx_model_bom ON model_bom(model_id);

CREATE TABLE IF NOT EXISTS model_tags (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    UNIQUE (model_id, tag)
);
CREATE INDEX IF NOT EXISTS idx_model_tags ON model_tags(model_id);

CREATE TABLE IF NOT EXISTS price_history (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    field_name TEXT NOT NULL,
    old_value REAL,
    new_value REAL NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_price_history_entity ON price_history(entity_type, entity_id);
CREATE INDEX IF NOT EXISTS idx_price_history_date ON price_history(changed_at);

CREATE TABLE IF NOT EXISTS repo_accounts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    service TEXT NOT NULL,
    username TEXT,
    password TEXT,
    api_key TEXT,
    cookie TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_used_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, service)
);

CREATE TABLE IF NOT EXISTS color_palettes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    mode TEXT NOT NULL DEFAULT 'solid',
    color_primary TEXT NOT NULL,
    color_secondary TEXT,
    color_tertiary TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_color_palettes_user ON color_palettes(user_id);

CREATE TABLE IF NOT EXISTS filaments (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    brand TEXT,
    material TEXT NOT NULL DEFAULT 'PLA',
    color TEXT,
    weight_initial_g REAL NOT NULL DEFAULT 1000,
    weight_current_g REAL NOT NULL DEFAULT 1000,
    purchase_price REAL NOT NULL DEFAULT 0,
    purchase_date TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    color_mode TEXT NOT NULL DEFAULT 'solid',
    color_primary TEXT,
    color_secondary TEXT,
    color_tertiary TEXT,
    low_stock_threshold_g REAL NOT NULL DEFAULT 100,
    reorder_url TEXT,
    supplier TEXT,
    is_abrasive INTEGER NOT NULL DEFAULT 0,
    requires_drying INTEGER NOT NULL DEFAULT 0,
    requires_chamber INTEGER NOT NULL DEFAULT 0,
    density_g_cm3 REAL,
    diameter_mm REAL NOT NULL DEFAULT 1.75,
    material_form TEXT NOT NULL DEFAULT 'filament'
);
CREATE INDEX IF NOT EXISTS idx_filaments_user ON filaments(user_id);

-- material_form is guarded by triggers rather than a CHECK so that the list
-- can change without rebuilding the table.
CREATE TRIGGER IF NOT EXISTS trg_filaments_material_form_insert
BEFORE INSERT ON filaments
FOR EACH ROW
WHEN NEW.material_form NOT IN ('filament', 'resin', 'powder')
BEGIN
    SELECT RAISE(ABORT, 'material_form must be one of: filament, resin, powder');
END;

CREATE TRIGGER IF NOT EXISTS trg_filaments_material_form_update
BEFORE UPDATE ON filaments
FOR EACH ROW
WHEN NEW.material_form NOT IN ('filament', 'resin', 'powder')
BEGIN
    SELECT RAISE(ABORT, 'material_form must be one of: filament, resin, powder');
END;

CREATE TABLE IF NOT EXISTS filament_usage (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    filament_id TEXT NOT NULL REFERENCES filaments(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    amount_g REAL NOT NULL DEFAULT 0,
    used_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_filament_usage_user ON filament_usage(user_id);

CREATE TABLE IF NOT EXISTS warehouses (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    type TEXT NOT NULL DEFAULT 'finished',
    description TEXT,
    is_default INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    location TEXT
);
CREATE INDEX IF NOT EXISTS idx_warehouses_user ON warehouses(user_id);

-- One stock row per model and account, whatever the warehouse.
CREATE TABLE IF NOT EXISTS stock (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    quantity INTEGER NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    unit_price REAL NOT NULL DEFAULT 0,
    location TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    shelf_location TEXT,
    UNIQUE (user_id, model_id)
);
CREATE INDEX IF NOT EXISTS idx_stock_user ON stock(user_id);

CREATE TABLE IF NOT EXISTS stock_transfers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    from_warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    to_warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    from_location TEXT,
    to_location TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    reason TEXT,
    transferred_at TEXT NOT NULL DEFAULT (datetime('now')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_stock_transfers_user ON stock_transfers(user_id);

-- Append-only: a correction is a new row. Rows go with their account through
-- a delete trigger on users.
CREATE TABLE IF NOT EXISTS movement_ledger (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    movement_type TEXT NOT NULL CHECK (movement_type IN (
        'receipt', 'release', 'internal_consumption', 'transfer',
        'consumption', 'production_output', 'sale', 'correction')),
    item_id TEXT NOT NULL,
    quantity REAL NOT NULL,
    unit_cost REAL DEFAULT 0,
    source_warehouse_id TEXT,
    dest_warehouse_id TEXT,
    document_ref TEXT,
    print_job_ref TEXT,
    notes TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_movement_ledger_item ON movement_ledger(item_id, created_at);
CREATE INDEX IF NOT EXISTS idx_movement_ledger_warehouse ON movement_ledger(source_warehouse_id, dest_warehouse_id);
