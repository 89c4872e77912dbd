-- Integration settings are keyed by service_name, one row per service and key. Rebuilt: rows are
-- copied in their stored order and a repeated (service, key) pair keeps its first row.

DROP INDEX IF EXISTS idx_integrations_config_provider;

ALTER TABLE integrations_config RENAME TO integrations_config_by_provider;

CREATE TABLE IF NOT EXISTS integrations_config (
    id TEXT PRIMARY KEY,
    service_name TEXT NOT NULL,
    config_key TEXT NOT NULL,
    config_value TEXT NOT NULL DEFAULT '',
    encrypted INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (service_name, config_key)
);

INSERT OR IGNORE INTO integrations_config
    (id, service_name, config_key, config_value, encrypted, created_at, updated_at)
SELECT id, provider, config_key, config_value, encrypted, created_at, updated_at
  FROM integrations_config_by_provider
 ORDER BY rowid;

DROP TABLE integrations_config_by_provider;

CREATE INDEX IF NOT EXISTS idx_integrations_config_service_key ON integrations_config(service_name, config_key);

INSERT OR IGNORE INTO integrations_config (id, service_name, config_key, config_value, encrypted) VALUES
    ('obico_enabled', 'obico', 'enabled', '0', 0),
    ('obico_polling_interval', 'obico', 'polling_interval_s', '15', 0),
    ('obico_auto_pause_threshold', 'obico', 'auto_pause_threshold', '0.9', 0);
