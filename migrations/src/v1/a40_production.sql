-- Production: print jobs, production orders, post-production, slicers and their profiles.

CREATE TABLE IF NOT EXISTS print_jobs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    filament_used_g REAL NOT NULL DEFAULT 0,
    duration_minutes INTEGER NOT NULL DEFAULT 0,
    filament_cost REAL NOT NULL DEFAULT 0,
    electricity_cost REAL NOT NULL DEFAULT 0,
    labor_cost REAL NOT NULL DEFAULT 0,
    depreciation_cost REAL NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'queued',
    started_at TEXT,
    finished_at TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    setup_cost REAL NOT NULL DEFAULT 0,
    postprocessing_cost REAL NOT NULL DEFAULT 0,
    qc_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    min_price REAL NOT NULL DEFAULT 0,
    catalog_price REAL NOT NULL DEFAULT 0,
    failed INTEGER NOT NULL DEFAULT 0,
    failure_reason TEXT,
    retry_of TEXT,
    gcode_path TEXT,
    actual_revenue REAL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);

CREATE INDEX IF NOT EXISTS idx_print_jobs_user ON print_jobs(user_id);
CREATE INDEX IF NOT EXISTS idx_print_jobs_status ON print_jobs(user_id, status);
CREATE INDEX IF NOT EXISTS idx_print_jobs_currency_status ON print_jobs(currency, status);

CREATE TRIGGER IF NOT EXISTS trg_printjob_delete_scheduled_jobs
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    DELETE FROM scheduled_jobs WHERE print_job_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printjob_delete_print_queue
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    DELETE FROM print_queue WHERE print_job_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS production_orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL DEFAULT 'planned',
    priority TEXT NOT NULL DEFAULT 'normal',
    scheduled_start TEXT,
    scheduled_end TEXT,
    actual_start TEXT,
    actual_end TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    external_cost REAL DEFAULT 0,
    external_cost_currency TEXT DEFAULT 'PLN',
    external_cost_fx_rate REAL,
    external_cost_fx_rate_date TEXT
);

CREATE INDEX IF NOT EXISTS idx_production_orders_user ON production_orders(user_id);

CREATE TABLE IF NOT EXISTS postproduction (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL DEFAULT 'pending',
    steps_json TEXT NOT NULL DEFAULT '[]',
    assigned_to TEXT,
    started_at TEXT,
    completed_at TEXT,
    total_time_minutes INTEGER NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    quality_rating INTEGER,
    defects_count INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_postprod_user ON postproduction(user_id);
CREATE INDEX IF NOT EXISTS idx_postprod_status ON postproduction(user_id, status);

CREATE TABLE IF NOT EXISTS postprod_templates (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    steps_json TEXT NOT NULL DEFAULT '[]',
    estimated_minutes INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_postprod_templates_user ON postprod_templates(user_id);

CREATE TABLE IF NOT EXISTS slicer_configs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('prusaslicer', 'bambustudio', 'anycubic')),
    name TEXT NOT NULL,
    executable_path TEXT NOT NULL,
    profiles_dir TEXT,
    output_dir TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slicer_configs_user ON slicer_configs(user_id);
CREATE INDEX IF NOT EXISTS idx_slicer_configs_user_id ON slicer_configs(user_id);

CREATE TRIGGER IF NOT EXISTS trg_slicer_configs_updated_at
AFTER UPDATE ON slicer_configs
FOR EACH ROW
BEGIN
    UPDATE slicer_configs SET updated_at = datetime('now') WHERE id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS slicer_profiles (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT REFERENCES printers(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    slicer_type TEXT NOT NULL CHECK (slicer_type IN ('orcaslicer', 'prusaslicer', 'bambustudio')),
    file_path TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    parameters_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slicer_profiles_user ON slicer_profiles(user_id);
CREATE INDEX IF NOT EXISTS idx_slicer_profiles_printer ON slicer_profiles(printer_id);

CREATE TRIGGER IF NOT EXISTS trg_slicer_profiles_updated_at
AFTER UPDATE ON slicer_profiles
FOR EACH ROW
BEGIN
    UPDATE slicer_profiles SET updated_at = datetime('now') WHERE id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS slice_history (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    profile_id TEXT REFERENCES slicer_profiles(id) ON DELETE SET NULL,
    stl_path TEXT NOT NULL,
    stl_name TEXT,
    gcode_path TEXT,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'slicing', 'done', 'failed')),
    progress INTEGER NOT NULL DEFAULT 0,
    duration_ms INTEGER,
    print_time_minutes INTEGER,
    filament_used_g REAL,
    layer_height REAL,
    infill_percent INTEGER,
    error_message TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slice_history_user ON slice_history(user_id);
CREATE INDEX IF NOT EXISTS idx_slice_history_printer ON slice_history(printer_id);
