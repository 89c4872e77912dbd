-- National e-invoicing (KSeF) and multi-currency support.

-- First form; the environment list is widened by a rebuild in a later version.
CREATE TABLE IF NOT EXISTS ksef_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 0,
    authentication_method TEXT NOT NULL DEFAULT 'token' CHECK (authentication_method IN ('token', 'certificate')),
    encrypted_token TEXT,
    nip TEXT NOT NULL DEFAULT '',
    environment TEXT NOT NULL DEFAULT 'test' CHECK (environment IN ('production', 'test')),
    certificate_path TEXT,
    schema_version TEXT NOT NULL DEFAULT 'FA(2)',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TRIGGER IF NOT EXISTS trg_ksef_config_updated
AFTER UPDATE ON ksef_config
FOR EACH ROW
BEGIN
    UPDATE ksef_config SET updated_at = datetime('now') WHERE id = NEW.id;
END;

-- One queue entry per document; queuing again replaces it.
CREATE TABLE IF NOT EXISTS ksef_queue (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL UNIQUE REFERENCES documents(id) ON DELETE CASCADE,
    xml_content TEXT NOT NULL,
    queued_at TEXT NOT NULL DEFAULT (datetime('now')),
    retry_count INTEGER NOT NULL DEFAULT 0,
    next_retry_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_ksef_queue_next_retry ON ksef_queue(next_retry_at);

CREATE TABLE IF NOT EXISTS ksef_send_log (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    attempt_number INTEGER NOT NULL,
    timestamp TEXT NOT NULL DEFAULT (datetime('now')),
    http_status INTEGER,
    response_body TEXT,
    success INTEGER NOT NULL DEFAULT 0,
    error_classification TEXT CHECK (error_classification IN ('transient', 'permanent'))
);
CREATE INDEX IF NOT EXISTS idx_ksef_send_log_doc ON ksef_send_log(document_id, attempt_number);

CREATE TABLE IF NOT EXISTS ksef_status_history (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    previous_status TEXT,
    new_status TEXT NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_ksef_status_history_doc ON ksef_status_history(document_id);

CREATE TABLE IF NOT EXISTS ksef_upo (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    upo_content TEXT NOT NULL,
    content_type TEXT NOT NULL DEFAULT 'application/xml',
    received_at TEXT NOT NULL DEFAULT (datetime('now')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_ksef_upo_doc ON ksef_upo(document_id);

CREATE TABLE IF NOT EXISTS ksef_xml (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    direction TEXT NOT NULL CHECK (direction IN ('sent', 'received')),
    xml_content TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_ksef_xml_doc ON ksef_xml(document_id);

-- Shared by all accounts; rates are inserted with INSERT OR IGNORE, so a
-- stored rate never changes.
CREATE TABLE IF NOT EXISTS fx_rates (
    id TEXT PRIMARY KEY,
    table_code TEXT NOT NULL CHECK (table_code IN ('A', 'B', 'C')),
    currency_code TEXT NOT NULL,
    rate_date TEXT NOT NULL,
    rate_mid REAL,
    rate_bid REAL,
    rate_ask REAL,
    publication_no TEXT,
    fetched_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (table_code, currency_code, rate_date)
);
CREATE INDEX IF NOT EXISTS idx_fx_rates_currency_date ON fx_rates(currency_code, rate_date DESC);
CREATE INDEX IF NOT EXISTS idx_fx_rates_table_date ON fx_rates(table_code, rate_date DESC);

CREATE TABLE IF NOT EXISTS currency_rates_monthly (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    currency_code TEXT NOT NULL,
    year INTEGER NOT NULL,
    month INTEGER NOT NULL CHECK (month >= 1 AND month <= 12),
    avg_rate REAL NOT NULL CHECK (avg_rate > 0),
    sample_count INTEGER NOT NULL DEFAULT 0,
    computed_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (currency_code, year, month)
);
CREATE INDEX IF NOT EXISTS idx_monthly_rates_lookup ON currency_rates_monthly(currency_code, year, month);

CREATE TABLE IF NOT EXISTS document_rate_snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id TEXT NOT NULL,
    document_type TEXT NOT NULL DEFAULT 'invoice',
    currency_code TEXT NOT NULL,
    rate_mid REAL NOT NULL CHECK (rate_mid > 0),
    rate_date TEXT NOT NULL,
    rate_table_no TEXT,
    snapshot_at TEXT NOT NULL DEFAULT (datetime('now')),
    frozen INTEGER NOT NULL DEFAULT 0,
    frozen_at TEXT,
    UNIQUE (document_id, document_type, currency_code)
);
CREATE INDEX IF NOT EXISTS idx_doc_snapshots_doc ON document_rate_snapshots(document_id, document_type);

-- Freezing is itself an update of a row whose frozen is still 0.
CREATE TRIGGER IF NOT EXISTS trg_snapshot_immutable_update
BEFORE UPDATE ON document_rate_snapshots
FOR EACH ROW
WHEN OLD.frozen = 1
BEGIN
    SELECT RAISE(ABORT, 'Cannot modify frozen rate snapshot');
END;

CREATE TRIGGER IF NOT EXISTS trg_snapshot_immutable_delete
BEFORE DELETE ON document_rate_snapshots
FOR EACH ROW
WHEN OLD.frozen = 1
BEGIN
    SELECT RAISE(ABORT, 'Cannot delete frozen rate snapshot');
END;

CREATE TABLE IF NOT EXISTS currency_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    base_currency TEXT NOT NULL DEFAULT 'PLN',
    refresh_interval_hours INTEGER NOT NULL DEFAULT 12 CHECK (refresh_interval_hours >= 1 AND refresh_interval_hours <= 24),
    active_currencies TEXT NOT NULL DEFAULT '["EUR","USD","GBP","CHF","CZK"]',
    module_rate_overrides TEXT NOT NULL DEFAULT '{}',
    last_successful_refresh_at TEXT,
    fx_stale INTEGER NOT NULL DEFAULT 0,
    anomaly_threshold_pct REAL NOT NULL DEFAULT 20.0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TRIGGER IF NOT EXISTS trg_currency_settings_updated_at
AFTER UPDATE ON currency_settings
FOR EACH ROW
BEGIN
    UPDATE currency_settings SET updated_at = datetime('now') WHERE id = NEW.id;
END;

INSERT OR IGNORE INTO currency_settings (id) VALUES (1);

-- Append-only; user_id stays when the account is deleted.
CREATE TABLE IF NOT EXISTS audit_log_currencies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type TEXT NOT NULL,
    event_data TEXT,
    currency_code TEXT,
    user_id TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_audit_currencies_type ON audit_log_currencies(event_type, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_currencies_date ON audit_log_currencies(created_at);

CREATE TRIGGER IF NOT EXISTS trg_audit_currencies_no_update
BEFORE UPDATE ON audit_log_currencies
FOR EACH ROW
BEGIN
    SELECT RAISE(ABORT, 'audit_log_currencies is append-only');
END;

-- created_at may be written by the interface in ISO form ("T", "Z"); it is
-- normalised before the comparison so both forms age alike.
CREATE TRIGGER IF NOT EXISTS trg_audit_currencies_no_delete_recent
BEFORE DELETE ON audit_log_currencies
FOR EACH ROW
WHEN COALESCE(datetime(OLD.created_at), OLD.created_at) > datetime('now', '-365 days')
BEGIN
    SELECT RAISE(ABORT, 'Cannot delete audit entries younger than 365 days');
END;
