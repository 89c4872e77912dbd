-- Printer fleet columns that the pages read, and indexes on references that deletes follow.

ALTER TABLE failure_detections ADD COLUMN resolved_by TEXT;

-- Per-printer failure-detection settings; null means the client's fallback applies.
ALTER TABLE printer_endpoints ADD COLUMN obico_auto_pause INTEGER;
ALTER TABLE printer_endpoints ADD COLUMN obico_confidence_threshold REAL;
ALTER TABLE printer_endpoints ADD COLUMN obico_poll_interval INTEGER;

-- What a printer is printing and how far it is, for the dashboard; null when unknown.
ALTER TABLE printers ADD COLUMN current_model TEXT;
ALTER TABLE printers ADD COLUMN progress REAL;

CREATE INDEX IF NOT EXISTS idx_printers_default_profile_id ON printers(default_profile_id);
CREATE INDEX IF NOT EXISTS idx_printer_monitor_config_user_id ON printer_monitor_config(user_id);
CREATE INDEX IF NOT EXISTS idx_failure_detections_user_id ON failure_detections(user_id);
CREATE INDEX IF NOT EXISTS idx_maintenance_schedule_printer_id ON maintenance_schedule(printer_id);
