-- Printer fleet: printers, how they are reached, what polling records, maintenance.

CREATE TABLE IF NOT EXISTS printers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    brand TEXT,
    model TEXT,
    power_w REAL NOT NULL DEFAULT 250,
    status TEXT NOT NULL DEFAULT 'free',
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    total_print_hours REAL NOT NULL DEFAULT 0,
    nozzle_diameter_mm REAL NOT NULL DEFAULT 0.4,
    nozzle_material TEXT NOT NULL DEFAULT 'brass',
    bed_type TEXT,
    firmware TEXT,
    purchase_date TEXT,
    purchase_price REAL NOT NULL DEFAULT 0,
    serial_number TEXT,
    location TEXT,
    build_volume TEXT,
    connectivity TEXT,
    max_temp_hotend INTEGER,
    max_temp_bed INTEGER,
    image_path TEXT,
    default_profile_id TEXT REFERENCES slicer_profiles(id) ON DELETE SET NULL,
    expected_lifetime_h INTEGER,
    bed_size_x REAL,
    bed_size_y REAL,
    bed_size_z REAL,
    max_nozzle_temp INTEGER,
    max_bed_temp INTEGER,
    nozzle_diameter REAL
);

CREATE INDEX IF NOT EXISTS idx_printers_user ON printers(user_id);

CREATE TABLE IF NOT EXISTS cloud_accounts (
    id TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL CHECK (platform IN ('bambu_lab', 'prusa_connect', 'anycubic_cloud')),
    email TEXT NOT NULL,
    token TEXT,
    refresh_token TEXT,
    expires_at TEXT,
    status TEXT NOT NULL DEFAULT 'connected' CHECK (status IN ('connected', 'expired', 'error')),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, platform, email)
);

CREATE INDEX IF NOT EXISTS idx_cloud_accounts_user ON cloud_accounts(user_id);
CREATE INDEX IF NOT EXISTS idx_cloud_accounts_platform ON cloud_accounts(platform);

CREATE TRIGGER IF NOT EXISTS trg_cloud_accounts_updated_at
AFTER UPDATE ON cloud_accounts
FOR EACH ROW
BEGIN
    UPDATE cloud_accounts SET updated_at = datetime('now') WHERE id = NEW.id;
END;

-- Endpoints carry user_id without a reference: they go with their printer.
CREATE TABLE IF NOT EXISTS printer_endpoints (
    id TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    firmware TEXT NOT NULL DEFAULT 'octoprint' CHECK (firmware IN ('octoprint', 'klipper', 'bambu', 'prusa_connect', 'anycubic')),
    host TEXT NOT NULL,
    api_key TEXT,
    serial TEXT,
    access_code TEXT,
    webcam_url TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_seen_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    cloud_account_id TEXT REFERENCES cloud_accounts(id) ON DELETE SET NULL,
    cloud_id TEXT,
    default_slicer TEXT CHECK (default_slicer IN ('orcaslicer', 'prusaslicer', 'bambustudio')),
    FOREIGN KEY (printer_id) REFERENCES printers(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_printer_endpoints_printer ON printer_endpoints(printer_id);
CREATE INDEX IF NOT EXISTS idx_printer_endpoints_enabled ON printer_endpoints(enabled);
CREATE INDEX IF NOT EXISTS idx_printer_endpoints_cloud ON printer_endpoints(cloud_account_id);

CREATE TRIGGER IF NOT EXISTS trg_printer_endpoints_updated_at
AFTER UPDATE ON printer_endpoints
FOR EACH ROW
BEGIN
    UPDATE printer_endpoints SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS printer_status_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    state TEXT NOT NULL DEFAULT 'offline',
    bed_temp REAL,
    hotend_temp REAL,
    progress_pct REAL,
    job_name TEXT,
    remaining_minutes INTEGER,
    polled_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_printer_status_log_printer ON printer_status_log(printer_id);
CREATE INDEX IF NOT EXISTS idx_printer_status_log_polled ON printer_status_log(polled_at);

CREATE TABLE IF NOT EXISTS printer_monitor_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    protocol TEXT NOT NULL CHECK (protocol IN ('octoprint', 'moonraker')),
    base_url TEXT NOT NULL,
    api_key TEXT,
    poll_interval_seconds INTEGER DEFAULT 30,
    webcam_url TEXT,
    enabled INTEGER DEFAULT 1,
    UNIQUE (printer_id)
);

CREATE TABLE IF NOT EXISTS printer_telemetry (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL,
    state TEXT NOT NULL,
    job_name TEXT,
    progress INTEGER,
    hotend_temp INTEGER,
    bed_temp INTEGER,
    polled_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_printer_telemetry_time ON printer_telemetry(printer_id, polled_at);

CREATE TABLE IF NOT EXISTS maintenance_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    type TEXT NOT NULL DEFAULT 'preventive',
    title TEXT NOT NULL,
    description TEXT,
    cost REAL NOT NULL DEFAULT 0,
    parts_used TEXT,
    performed_at TEXT NOT NULL DEFAULT (datetime('now')),
    next_due_at TEXT,
    duration_minutes INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'completed',
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_maintenance_user ON maintenance_log(user_id);
CREATE INDEX IF NOT EXISTS idx_maintenance_printer ON maintenance_log(printer_id);

CREATE TABLE IF NOT EXISTS maintenance_schedule (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    interval_hours INTEGER NOT NULL DEFAULT 500,
    last_performed_at TEXT,
    next_due_at TEXT,
    notes TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_maint_schedule_user ON maintenance_schedule(user_id);

-- Rows without a declared reference to the printer go with it here.
CREATE TRIGGER IF NOT EXISTS trg_printer_delete_scheduled_jobs
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM scheduled_jobs WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_maintenance_blocks
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM maintenance_blocks WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_monitor_config
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM printer_monitor_config WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_telemetry
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM printer_telemetry WHERE printer_id = OLD.id;
END;
