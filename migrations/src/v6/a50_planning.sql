-- Continuous-printing engine state, and indexes on references that deletes and joins follow.

CREATE TABLE IF NOT EXISTS autoprint_config (
    printer_id TEXT PRIMARY KEY,
    enabled INTEGER,
    max_consecutive_prints INTEGER,
    cooldown_minutes INTEGER,
    require_bed_check INTEGER,
    clear_bed_gcode TEXT,
    power_schedule_enabled INTEGER,
    power_on_time TEXT,
    power_off_time TEXT,
    safety_max_hours_per_day REAL,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS autoprint_sessions (
    id TEXT PRIMARY KEY,
    printer_id TEXT,
    started_at TEXT,
    ended_at TEXT,
    prints_completed INTEGER,
    prints_failed INTEGER,
    total_print_time_min INTEGER,
    status TEXT
);

CREATE TABLE IF NOT EXISTS autoprint_logs (
    id TEXT PRIMARY KEY,
    session_id TEXT,
    printer_id TEXT,
    event_type TEXT,
    print_job_id TEXT,
    message TEXT,
    created_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_autoprint_sessions_printer_id ON autoprint_sessions(printer_id);
CREATE INDEX IF NOT EXISTS idx_autoprint_logs_session_id ON autoprint_logs(session_id);

CREATE INDEX IF NOT EXISTS idx_print_queue_print_job_id ON print_queue(print_job_id);
CREATE INDEX IF NOT EXISTS idx_scheduled_jobs_print_job_id ON scheduled_jobs(print_job_id);
CREATE INDEX IF NOT EXISTS idx_maintenance_blocks_user_id ON maintenance_blocks(user_id);
CREATE INDEX IF NOT EXISTS idx_maintenance_blocks_printer_id ON maintenance_blocks(printer_id);
CREATE INDEX IF NOT EXISTS idx_workflow_rules_user_id ON workflow_rules(user_id);
CREATE INDEX IF NOT EXISTS idx_batch_print_printers_printer_id ON batch_print_printers(printer_id);
CREATE INDEX IF NOT EXISTS idx_batch_print_jobs_print_job_id ON batch_print_jobs(print_job_id);
CREATE INDEX IF NOT EXISTS idx_autoprint_log_print_job_id ON autoprint_log(print_job_id);
