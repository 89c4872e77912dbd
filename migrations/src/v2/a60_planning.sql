-- Batch printing, queue bonuses per customer tier, power limits, continuous-printing cycles.

CREATE TABLE IF NOT EXISTS batch_prints (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    status TEXT NOT NULL DEFAULT 'pending',
    started_at TEXT,
    completed_at TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_batch_prints_user ON batch_prints(user_id);
CREATE INDEX IF NOT EXISTS idx_batch_prints_status ON batch_prints(status);

CREATE TABLE IF NOT EXISTS batch_print_printers (
    id TEXT PRIMARY KEY,
    batch_id TEXT NOT NULL REFERENCES batch_prints(id) ON DELETE CASCADE,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_batch_print_printers_batch ON batch_print_printers(batch_id);

CREATE TABLE IF NOT EXISTS batch_print_jobs (
    id TEXT PRIMARY KEY,
    batch_id TEXT NOT NULL REFERENCES batch_prints(id) ON DELETE CASCADE,
    print_job_id TEXT NOT NULL REFERENCES print_jobs(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_batch_print_jobs_batch ON batch_print_jobs(batch_id);

CREATE TABLE IF NOT EXISTS queue_priority_bonuses (
    tier TEXT PRIMARY KEY CHECK (tier IN ('vip', 'standard', 'low')),
    priority_boost REAL NOT NULL DEFAULT 0,
    max_boost REAL NOT NULL DEFAULT 50
);

INSERT OR IGNORE INTO queue_priority_bonuses (tier, priority_boost, max_boost) VALUES
    ('vip', 20, 50),
    ('standard', 0, 20),
    ('low', -5, 10);

CREATE TABLE IF NOT EXISTS power_management (
    id TEXT PRIMARY KEY,
    max_simultaneous_heating INTEGER NOT NULL DEFAULT 3,
    power_budget_watts INTEGER NOT NULL DEFAULT 5000,
    quiet_hours_start TEXT,
    quiet_hours_end TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS autoprint_log (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    cycle_number INTEGER NOT NULL,
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    finished_at TEXT,
    bed_check_result TEXT CHECK (bed_check_result IN ('clear', 'obstructed', 'skipped', 'error')),
    status TEXT NOT NULL DEFAULT 'running' CHECK (status IN ('running', 'completed', 'failed', 'stopped')),
    failure_reason TEXT
);

CREATE INDEX IF NOT EXISTS idx_autoprint_log_printer_id ON autoprint_log(printer_id, started_at DESC);
