-- Failure detection, integration settings, floor plan, timelapse; continuous printing and resin
-- columns on printers.

CREATE TABLE IF NOT EXISTS failure_detections (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    failure_type TEXT NOT NULL CHECK (failure_type IN ('spaghetti', 'warping', 'blob', 'layer_shift', 'other')),
    confidence REAL NOT NULL CHECK (confidence >= 0.0 AND confidence <= 1.0),
    snapshot_path TEXT,
    action_taken TEXT NOT NULL CHECK (action_taken IN ('paused', 'notified', 'ignored')),
    detected_at TEXT NOT NULL DEFAULT (datetime('now')),
    resolved_at TEXT,
    notes TEXT,
    user_id TEXT REFERENCES users(id) ON DELETE SET NULL
);

CREATE INDEX IF NOT EXISTS idx_failure_detections_printer_id ON failure_detections(printer_id);
CREATE INDEX IF NOT EXISTS idx_failure_detections_detected_at ON failure_detections(detected_at DESC);
CREATE INDEX IF NOT EXISTS idx_failure_detections_print_job_id ON failure_detections(print_job_id);

-- First form of the integration settings, keyed by provider.
CREATE TABLE IF NOT EXISTS integrations_config (
    id TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    config_key TEXT NOT NULL,
    config_value TEXT NOT NULL DEFAULT '',
    encrypted INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_integrations_config_provider ON integrations_config(provider);

INSERT OR IGNORE INTO integrations_config (id, provider, config_key, config_value, encrypted) VALUES
    ('obico_url', 'obico', 'server_url', '', 0),
    ('obico_key', 'obico', 'api_key', '', 1);

CREATE TABLE IF NOT EXISTS floor_plan_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT 'Main Room',
    layout_json TEXT NOT NULL DEFAULT '{}',
    grid_width_m REAL NOT NULL DEFAULT 10.0,
    grid_height_m REAL NOT NULL DEFAULT 10.0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_floor_plan_config_user_id ON floor_plan_config(user_id);

CREATE TRIGGER IF NOT EXISTS trg_floor_plan_config_updated_at
AFTER UPDATE ON floor_plan_config
FOR EACH ROW
BEGIN
    UPDATE floor_plan_config SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS timelapse_config (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 0,
    capture_mode TEXT NOT NULL DEFAULT 'interval' CHECK (capture_mode IN ('per_layer', 'interval')),
    interval_seconds INTEGER NOT NULL DEFAULT 30 CHECK (interval_seconds >= 5 AND interval_seconds <= 300),
    max_storage_mb INTEGER NOT NULL DEFAULT 5120,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (printer_id)
);

CREATE TRIGGER IF NOT EXISTS trg_timelapse_config_updated_at
AFTER UPDATE ON timelapse_config
FOR EACH ROW
BEGIN
    UPDATE timelapse_config SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS timelapse_recordings (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    frame_count INTEGER NOT NULL DEFAULT 0,
    storage_path TEXT NOT NULL,
    total_size_bytes INTEGER NOT NULL DEFAULT 0,
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    finished_at TEXT,
    is_failure_recording INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'recording' CHECK (status IN ('recording', 'completed', 'failed', 'deleted')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_timelapse_recordings_printer_id ON timelapse_recordings(printer_id);
CREATE INDEX IF NOT EXISTS idx_timelapse_recordings_print_job_id ON timelapse_recordings(print_job_id);
CREATE INDEX IF NOT EXISTS idx_timelapse_recordings_status ON timelapse_recordings(status);

ALTER TABLE printers ADD COLUMN autoprint_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE printers ADD COLUMN autoprint_max_consecutive INTEGER NOT NULL DEFAULT 10;
ALTER TABLE printers ADD COLUMN clear_bed_gcode TEXT;
ALTER TABLE printers ADD COLUMN default_exposure_s REAL;
ALTER TABLE printers ADD COLUMN default_lift_speed_mm_s REAL;
ALTER TABLE printers ADD COLUMN vat_volume_ml REAL;
ALTER TABLE printers ADD COLUMN fep_prints_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE printers ADD COLUMN fep_max_prints INTEGER;

ALTER TABLE printer_endpoints ADD COLUMN obico_printer_id TEXT;
