-- E-invoicing settings gain the "demo" environment. A CHECK list cannot be
-- altered in place, so the table is rebuilt: new table under a temporary
-- name, rows copied unchanged, old table dropped (its trigger goes with it),
-- new table renamed, trigger recreated and the account index added.

CREATE TABLE IF NOT EXISTS ksef_config_rebuild (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 0,
    authentication_method TEXT NOT NULL DEFAULT 'token' CHECK (authentication_method IN ('token', 'certificate')),
    encrypted_token TEXT,
    nip TEXT NOT NULL DEFAULT '',
    environment TEXT NOT NULL DEFAULT 'test' CHECK (environment IN ('production', 'demo', 'test')),
    certificate_path TEXT,
    schema_version TEXT NOT NULL DEFAULT 'FA(2)',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT INTO ksef_config_rebuild
    (id, user_id, enabled, authentication_method, encrypted_token, nip,
     environment, certificate_path, schema_version, created_at, updated_at)
SELECT id, user_id, enabled, authentication_method, encrypted_token, nip,
       environment, certificate_path, schema_version, created_at, updated_at
  FROM ksef_config;

DROP TABLE ksef_config;
ALTER TABLE ksef_config_rebuild RENAME TO ksef_config;

CREATE TRIGGER IF NOT EXISTS trg_ksef_config_updated
AFTER UPDATE ON ksef_config
FOR EACH ROW
BEGIN
    UPDATE ksef_config SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE INDEX IF NOT EXISTS idx_ksef_config_user ON ksef_config(user_id);
