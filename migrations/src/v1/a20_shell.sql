-- Notifications, audit log, dashboard layout, analytics cache and application-wide singletons.

CREATE TABLE IF NOT EXISTS notifications (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL CHECK (category IN ('maintenance', 'orders', 'stock', 'printers', 'deadlines')),
    severity TEXT NOT NULL CHECK (severity IN ('info', 'warning', 'critical')),
    message TEXT NOT NULL,
    is_read INTEGER DEFAULT 0,
    related_module TEXT,
    related_record_id TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_notifications_user_read ON notifications(user_id, is_read, created_at);

CREATE TABLE IF NOT EXISTS notification_preferences (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    enabled INTEGER DEFAULT 1,
    UNIQUE (user_id, category)
);

CREATE TABLE IF NOT EXISTS alerts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    severity TEXT NOT NULL DEFAULT 'info',
    title TEXT NOT NULL,
    message TEXT,
    reference_type TEXT,
    reference_id TEXT,
    read INTEGER NOT NULL DEFAULT 0,
    dismissed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_alerts_user ON alerts(user_id);
CREATE INDEX IF NOT EXISTS idx_alerts_unread ON alerts(user_id, read, dismissed);

CREATE TABLE IF NOT EXISTS audit_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module TEXT NOT NULL,
    record_id TEXT,
    operation TEXT NOT NULL CHECK (operation IN ('create', 'update', 'delete', 'login', 'login_failed', 'logout')),
    changed_fields TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_audit_log_user ON audit_log(user_id, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_log_module ON audit_log(module, record_id);
CREATE INDEX IF NOT EXISTS idx_audit_log_user_id_v2 ON audit_log(user_id);

CREATE TABLE IF NOT EXISTS audit_archives (
    id TEXT PRIMARY KEY,
    file_path TEXT NOT NULL,
    entries_count INTEGER NOT NULL,
    date_from TEXT NOT NULL,
    date_to TEXT NOT NULL,
    archived_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS dashboard_layouts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    widget_type TEXT NOT NULL,
    grid_col INTEGER NOT NULL,
    grid_row INTEGER NOT NULL,
    size_w INTEGER DEFAULT 1,
    size_h INTEGER DEFAULT 1,
    config TEXT,
    position INTEGER DEFAULT 0,
    UNIQUE (user_id, grid_col, grid_row)
);

-- First form of the analytics cache; the next version rebuilds it with a period column.
CREATE TABLE IF NOT EXISTS analytics_cache (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    metric TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT,
    value REAL,
    computed_at TEXT DEFAULT (datetime('now')),
    UNIQUE (user_id, metric, period_start)
);

CREATE INDEX IF NOT EXISTS idx_analytics_cache_user_metric ON analytics_cache(user_id, metric, period_start DESC);

CREATE TABLE IF NOT EXISTS app_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    language TEXT NOT NULL DEFAULT 'pl',
    theme TEXT NOT NULL DEFAULT 'dark',
    data_dir TEXT,
    portable_mode INTEGER NOT NULL DEFAULT 0,
    auto_backup INTEGER NOT NULL DEFAULT 1,
    backup_interval_days INTEGER NOT NULL DEFAULT 7,
    first_run_completed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS pricing_defaults (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    electricity_cost_kwh REAL NOT NULL DEFAULT 0.85,
    labor_cost_hour REAL NOT NULL DEFAULT 30.0,
    default_margin_pct REAL NOT NULL DEFAULT 30.0,
    default_vat_rate REAL NOT NULL DEFAULT 23.0,
    currency TEXT NOT NULL DEFAULT 'PLN',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS wizard_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    current_step INTEGER NOT NULL DEFAULT 0,
    completed INTEGER NOT NULL DEFAULT 0,
    completed_at TEXT,
    skipped_steps TEXT NOT NULL DEFAULT '[]',
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS app_update_state (
    id TEXT PRIMARY KEY,
    current_version TEXT NOT NULL,
    last_check_at TEXT,
    available_version TEXT,
    download_path TEXT,
    status TEXT DEFAULT 'idle' CHECK (status IN ('idle', 'checking', 'downloading', 'ready', 'failed'))
);

-- Recursive triggers stay off, so the inner UPDATE does not fire these again.
CREATE TRIGGER IF NOT EXISTS trg_app_settings_updated_at
AFTER UPDATE ON app_settings
FOR EACH ROW
BEGIN
    UPDATE app_settings SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_pricing_defaults_updated_at
AFTER UPDATE ON pricing_defaults
FOR EACH ROW
BEGIN
    UPDATE pricing_defaults SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_wizard_state_updated_at
AFTER UPDATE ON wizard_state
FOR EACH ROW
BEGIN
    UPDATE wizard_state SET updated_at = datetime('now') WHERE id = NEW.id;
END;

INSERT OR IGNORE INTO app_settings (id) VALUES (1);
INSERT OR IGNORE INTO pricing_defaults (id) VALUES (1);
INSERT OR IGNORE INTO wizard_state (id) VALUES (1);
