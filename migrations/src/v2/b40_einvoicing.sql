-- E-invoicing settings after the table's rebuild for the "demo" environment:
-- the account index, and the updated_at trigger in case the rebuild did not
-- bring it back.

CREATE INDEX IF NOT EXISTS idx_ksef_config_user ON ksef_config(user_id);

CREATE TRIGGER IF NOT EXISTS trg_ksef_config_updated
AFTER UPDATE ON ksef_config
FOR EACH ROW
BEGIN
    UPDATE ksef_config SET updated_at = datetime('now') WHERE id = NEW.id;
END;
