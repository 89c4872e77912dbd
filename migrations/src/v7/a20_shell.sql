-- The audit log admits "generate_next", the entry a recurring order writes
-- when it generates its next order. A CHECK list cannot be altered in place,
-- so the table is rebuilt: new table under a temporary name, rows copied
-- unchanged, old table dropped, new table renamed, indexes made again. The
-- accounts' trigger that names the table goes first and is made again after
-- (the rename refuses to run while a trigger names a table that is gone).
DROP TRIGGER IF EXISTS trg_user_delete_audit_log;

CREATE TABLE IF NOT EXISTS audit_log_rebuild (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module TEXT NOT NULL,
    record_id TEXT,
    operation TEXT NOT NULL CHECK (operation IN ('create', 'update', 'delete', 'login', 'login_failed', 'logout', 'generate_next')),
    changed_fields TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

INSERT INTO audit_log_rebuild (id, user_id, module, record_id, operation, changed_fields, created_at)
SELECT id, user_id, module, record_id, operation, changed_fields, created_at FROM audit_log;

DROP TABLE audit_log;
ALTER TABLE audit_log_rebuild RENAME TO audit_log;

CREATE INDEX IF NOT EXISTS idx_audit_log_user ON audit_log(user_id, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_log_module ON audit_log(module, record_id);
CREATE INDEX IF NOT EXISTS idx_audit_log_user_id_v2 ON audit_log(user_id);

CREATE TRIGGER IF NOT EXISTS trg_user_delete_audit_log
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM audit_log WHERE user_id = OLD.id;
END;
