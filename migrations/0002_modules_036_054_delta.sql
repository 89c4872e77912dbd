-- Rows left pointing at deleted parents by earlier releases (written while foreign keys were
-- not enforced) are removed or unlinked before the schema relies on the references.
-- References to accounts are left alone.

DELETE FROM print_jobs WHERE printer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM printers WHERE printers.id = print_jobs.printer_id);
DELETE FROM print_jobs WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = print_jobs.model_id);
DELETE FROM print_jobs WHERE filament_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM filaments WHERE filaments.id = print_jobs.filament_id);

UPDATE orders SET contact_id = NULL WHERE contact_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM contacts WHERE contacts.id = orders.contact_id);

UPDATE sales SET contact_id = NULL WHERE contact_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM contacts WHERE contacts.id = sales.contact_id);
UPDATE sales SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = sales.model_id);
UPDATE sales SET document_id = NULL WHERE document_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM documents WHERE documents.id = sales.document_id);

DELETE FROM stock WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = stock.model_id);
UPDATE stock SET warehouse_id = NULL WHERE warehouse_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM warehouses WHERE warehouses.id = stock.warehouse_id);

UPDATE production_orders SET order_id = NULL WHERE order_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM orders WHERE orders.id = production_orders.order_id);
UPDATE production_orders SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = production_orders.model_id);
UPDATE production_orders SET printer_id = NULL WHERE printer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM printers WHERE printers.id = production_orders.printer_id);

UPDATE documents SET sale_id = NULL WHERE sale_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sales WHERE sales.id = documents.sale_id);
UPDATE documents SET order_id = NULL WHERE order_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM orders WHERE orders.id = documents.order_id);

DELETE FROM order_items WHERE order_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM orders WHERE orders.id = order_items.order_id);
UPDATE order_items SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = order_items.model_id);

DELETE FROM document_items WHERE document_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM documents WHERE documents.id = document_items.document_id);
UPDATE document_items SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = document_items.model_id);

DELETE FROM maintenance_log WHERE printer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM printers WHERE printers.id = maintenance_log.printer_id);

DELETE FROM maintenance_schedule WHERE printer_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM printers WHERE printers.id = maintenance_schedule.printer_id);

UPDATE postproduction SET print_job_id = NULL WHERE print_job_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM print_jobs WHERE print_jobs.id = postproduction.print_job_id);
UPDATE postproduction SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = postproduction.model_id);

DELETE FROM filament_usage WHERE filament_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM filaments WHERE filaments.id = filament_usage.filament_id);
UPDATE filament_usage SET print_job_id = NULL WHERE print_job_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM print_jobs WHERE print_jobs.id = filament_usage.print_job_id);

DELETE FROM model_bom WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = model_bom.model_id);
UPDATE model_bom SET filament_id = NULL WHERE filament_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM filaments WHERE filaments.id = model_bom.filament_id);

DELETE FROM model_tags WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = model_tags.model_id);

UPDATE stock_transfers SET model_id = NULL WHERE model_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM models WHERE models.id = stock_transfers.model_id);
UPDATE stock_transfers SET from_warehouse_id = NULL WHERE from_warehouse_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM warehouses WHERE warehouses.id = stock_transfers.from_warehouse_id);
UPDATE stock_transfers SET to_warehouse_id = NULL WHERE to_warehouse_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM warehouses WHERE warehouses.id = stock_transfers.to_warehouse_id);
-- The analytics cache gains a period column and clearer value names. Rebuilt: rows of the first
-- form are kept under the period 'legacy'.

DROP TRIGGER IF EXISTS trg_user_delete_analytics_cache;

CREATE TABLE IF NOT EXISTS analytics_cache_rebuild (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    metric_key TEXT NOT NULL,
    metric_value REAL NOT NULL DEFAULT 0,
    period TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    computed_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, metric_key, period, period_start)
);

INSERT INTO analytics_cache_rebuild
    (id, user_id, metric_key, metric_value, period, period_start, period_end, computed_at)
SELECT id,
       user_id,
       metric,
       COALESCE(value, 0),
       'legacy',
       period_start,
       COALESCE(period_end, period_start),
       COALESCE(NULLIF(computed_at, ''), datetime('now'))
  FROM analytics_cache;

DROP TABLE analytics_cache;

ALTER TABLE analytics_cache_rebuild RENAME TO analytics_cache;

CREATE UNIQUE INDEX IF NOT EXISTS idx_analytics_cache_user_metric_period ON analytics_cache(user_id, metric_key, period, period_start);
CREATE INDEX IF NOT EXISTS idx_analytics_cache_user_metric ON analytics_cache(user_id, metric_key, period_start DESC);
CREATE INDEX IF NOT EXISTS idx_analytics_cache_period ON analytics_cache(period, period_start);

CREATE TRIGGER IF NOT EXISTS trg_user_delete_analytics_cache
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM analytics_cache WHERE user_id = OLD.id;
END;
-- Favourites and recently opened records of an account; both outlive the account.

CREATE TABLE IF NOT EXISTS user_favorites (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module_key TEXT NOT NULL,
    position INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, module_key)
);

CREATE INDEX IF NOT EXISTS idx_user_favorites_user_id ON user_favorites(user_id, position);

CREATE TABLE IF NOT EXISTS recent_items (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module_key TEXT NOT NULL,
    record_id TEXT,
    title TEXT NOT NULL,
    visited_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_recent_items_user_id ON recent_items(user_id, visited_at DESC);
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
-- Composite indexes for the production lists (newest first, per status, per printer).

CREATE INDEX IF NOT EXISTS idx_print_jobs_printer_status_created ON print_jobs(printer_id, status, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_finished_at ON print_jobs(finished_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_id_created_at ON print_jobs(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_id_status ON print_jobs(user_id, status);

CREATE INDEX IF NOT EXISTS idx_production_orders_user_id_created_at ON production_orders(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_production_orders_user_id_status ON production_orders(user_id, status);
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
-- Default access levels of the modules added in this version.

INSERT OR IGNORE INTO default_permissions (module, role, level) VALUES
    ('auto_quoting', 'admin', 'full'),
    ('auto_quoting', 'operator', 'edit'),
    ('auto_quoting', 'viewer', 'view'),
    ('batch_printing', 'admin', 'full'),
    ('batch_printing', 'operator', 'edit'),
    ('batch_printing', 'viewer', 'view'),
    ('continuous_printing', 'admin', 'full'),
    ('continuous_printing', 'operator', 'edit'),
    ('continuous_printing', 'viewer', 'view'),
    ('customer_scoring', 'admin', 'full'),
    ('customer_scoring', 'operator', 'edit'),
    ('customer_scoring', 'viewer', 'view'),
    ('dynamic_pricing', 'admin', 'full'),
    ('dynamic_pricing', 'operator', 'edit'),
    ('dynamic_pricing', 'viewer', 'view'),
    ('failure_detection', 'admin', 'full'),
    ('failure_detection', 'operator', 'view'),
    ('failure_detection', 'viewer', 'view'),
    ('nesting', 'admin', 'full'),
    ('nesting', 'operator', 'edit'),
    ('nesting', 'viewer', 'view'),
    ('profit_analytics', 'admin', 'full'),
    ('profit_analytics', 'operator', 'view'),
    ('profit_analytics', 'viewer', 'view'),
    ('recurring_orders', 'admin', 'full'),
    ('recurring_orders', 'operator', 'edit'),
    ('recurring_orders', 'viewer', 'view'),
    ('timelapse', 'admin', 'full'),
    ('timelapse', 'operator', 'edit'),
    ('timelapse', 'viewer', 'view'),
    ('jpk_export', 'admin', 'full'),
    ('jpk_export', 'operator', 'view'),
    ('jpk_export', 'viewer', 'none'),
    ('floor_plan', 'admin', 'full'),
    ('floor_plan', 'operator', 'edit'),
    ('floor_plan', 'viewer', 'view');

-- Module keys merged into their successors. In default_permissions a role's existing level for
-- the new key wins and the old row goes; otherwise the old row takes the new key.

DELETE FROM default_permissions
 WHERE module = 'price_history'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'catalog');
UPDATE default_permissions SET module = 'catalog' WHERE module = 'price_history';

DELETE FROM default_permissions
 WHERE module = 'documents_extended'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'documents');
UPDATE default_permissions SET module = 'documents' WHERE module = 'documents_extended';

DELETE FROM default_permissions
 WHERE module = 'movement_ledger'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'stock');
UPDATE default_permissions SET module = 'stock' WHERE module = 'movement_ledger';

DELETE FROM default_permissions
 WHERE module = 'warehouses'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'stock');
UPDATE default_permissions SET module = 'stock' WHERE module = 'warehouses';

DELETE FROM default_permissions
 WHERE module = 'printer_stats'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printers');
UPDATE default_permissions SET module = 'printers' WHERE module = 'printer_stats';

DELETE FROM default_permissions
 WHERE module = 'connections'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printers');
UPDATE default_permissions SET module = 'printers' WHERE module = 'connections';

DELETE FROM default_permissions
 WHERE module = 'accounting_sync'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'finance');
UPDATE default_permissions SET module = 'finance' WHERE module = 'accounting_sync';

DELETE FROM default_permissions
 WHERE module = 'jpk_export'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'finance');
UPDATE default_permissions SET module = 'finance' WHERE module = 'jpk_export';

DELETE FROM default_permissions
 WHERE module = 'scheduler'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'schedule');
UPDATE default_permissions SET module = 'schedule' WHERE module = 'scheduler';

DELETE FROM default_permissions
 WHERE module = 'print_queue'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'schedule');
UPDATE default_permissions SET module = 'schedule' WHERE module = 'print_queue';

DELETE FROM default_permissions
 WHERE module = 'model_browser'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'models');
UPDATE default_permissions SET module = 'models' WHERE module = 'model_browser';

DELETE FROM default_permissions
 WHERE module = 'floor_plan'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printer_monitor');
UPDATE default_permissions SET module = 'printer_monitor' WHERE module = 'floor_plan';

-- In module_permissions a profile keeps one row per merged key: the one with the higher access
-- level (none < view < read < edit < full); on a tie the row already under the new key, else the
-- oldest row.
WITH key_map(old_key, new_key) AS (
    VALUES
        ('price_history', 'catalog'),
        ('documents_extended', 'documents'),
        ('movement_ledger', 'stock'),
        ('warehouses', 'stock'),
        ('printer_stats', 'printers'),
        ('connections', 'printers'),
        ('accounting_sync', 'finance'),
        ('jpk_export', 'finance'),
        ('scheduler', 'schedule'),
        ('print_queue', 'schedule'),
        ('model_browser', 'models'),
        ('floor_plan', 'printer_monitor')
),
candidates AS (
    SELECT mp.rowid AS rid,
           mp.profile_id AS profile_id,
           COALESCE(km.new_key, mp.module_key) AS target_key,
           instr('|none|view|read|edit|full|', '|' || mp.access_level || '|') AS level_rank,
           (km.old_key IS NULL) AS under_new_key
      FROM module_permissions AS mp
      LEFT JOIN key_map AS km ON km.old_key = mp.module_key
)
DELETE FROM module_permissions
 WHERE rowid IN (
    SELECT loser.rid
      FROM candidates AS loser
     WHERE EXISTS (
        SELECT 1
          FROM candidates AS winner
         WHERE winner.profile_id = loser.profile_id
           AND winner.target_key = loser.target_key
           AND winner.rid <> loser.rid
           AND (winner.level_rank > loser.level_rank
                OR (winner.level_rank = loser.level_rank
                    AND (winner.under_new_key > loser.under_new_key
                         OR (winner.under_new_key = loser.under_new_key AND winner.rid < loser.rid))))));

WITH key_map(old_key, new_key) AS (
    VALUES
        ('price_history', 'catalog'),
        ('documents_extended', 'documents'),
        ('movement_ledger', 'stock'),
        ('warehouses', 'stock'),
        ('printer_stats', 'printers'),
        ('connections', 'printers'),
        ('accounting_sync', 'finance'),
        ('jpk_export', 'finance'),
        ('scheduler', 'schedule'),
        ('print_queue', 'schedule'),
        ('model_browser', 'models'),
        ('floor_plan', 'printer_monitor')
)
UPDATE module_permissions
   SET module_key = (SELECT new_key FROM key_map WHERE old_key = module_permissions.module_key)
 WHERE module_key IN (SELECT old_key FROM key_map);
-- Development time log, spool weighings, resin and reorder data of
-- filaments, and composite indexes for the catalogue lists.

CREATE TABLE IF NOT EXISTS ip_box_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    hours REAL NOT NULL,
    description TEXT,
    work_date TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_ip_box_log_user ON ip_box_log(user_id);
CREATE INDEX IF NOT EXISTS idx_ip_box_log_model ON ip_box_log(model_id);
CREATE INDEX IF NOT EXISTS idx_ip_box_log_date ON ip_box_log(work_date);

-- The writer also sets the filament's weight_current_g.
CREATE TABLE IF NOT EXISTS weight_measurements (
    id TEXT PRIMARY KEY,
    filament_id TEXT NOT NULL REFERENCES filaments(id) ON DELETE CASCADE,
    weight_g REAL NOT NULL,
    measured_at TEXT NOT NULL DEFAULT (datetime('now')),
    notes TEXT
);
CREATE INDEX IF NOT EXISTS idx_weight_measurements_filament_id ON weight_measurements(filament_id, measured_at DESC);
CREATE INDEX IF NOT EXISTS idx_weight_measurements_filament ON weight_measurements(filament_id);
CREATE INDEX IF NOT EXISTS idx_weight_measurements_date ON weight_measurements(measured_at);

ALTER TABLE filaments ADD COLUMN reorder_point_g REAL;
ALTER TABLE filaments ADD COLUMN safety_stock_g REAL;
ALTER TABLE filaments ADD COLUMN lead_time_days INTEGER;
ALTER TABLE filaments ADD COLUMN preferred_supplier_id TEXT REFERENCES contacts(id) ON DELETE SET NULL;
ALTER TABLE filaments ADD COLUMN cost_per_ml REAL;
ALTER TABLE filaments ADD COLUMN volume_ml REAL;
ALTER TABLE filaments ADD COLUMN volume_remaining_ml REAL;
ALTER TABLE filaments ADD COLUMN resin_type TEXT;
ALTER TABLE filaments ADD COLUMN cure_wavelength_nm INTEGER;
ALTER TABLE filaments ADD COLUMN viscosity_mpa_s REAL;
ALTER TABLE filaments ADD COLUMN wash_time_min REAL;
ALTER TABLE filaments ADD COLUMN cure_time_min REAL;
ALTER TABLE filaments ADD COLUMN fep_lifetime_ml REAL;

CREATE INDEX IF NOT EXISTS idx_models_user_id_created_at ON models(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_filaments_user_id_created_at ON filaments(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_filaments_form ON filaments(user_id, material_form);
CREATE INDEX IF NOT EXISTS idx_stock_user_id_updated_at ON stock(user_id, updated_at DESC);
-- Automatic-quote settings, recurring orders, customer scoring, automatic
-- quotes, dynamic pricing, and composite indexes for the sales lists.

ALTER TABLE settings ADD COLUMN quote_layer_height REAL NOT NULL DEFAULT 0.2;
ALTER TABLE settings ADD COLUMN quote_print_speed REAL NOT NULL DEFAULT 50;
ALTER TABLE settings ADD COLUMN quote_infill REAL NOT NULL DEFAULT 20;
ALTER TABLE settings ADD COLUMN quote_setup_minutes REAL NOT NULL DEFAULT 5;

CREATE INDEX IF NOT EXISTS idx_orders_user_id_created_at ON orders(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_id_status ON orders(user_id, status);
CREATE INDEX IF NOT EXISTS idx_orders_contact_id_created_at ON orders(contact_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_sales_user_id_created_at ON sales(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_sales_contact_id_created_at ON sales(contact_id, created_at DESC);

-- Schedules stay when their account is deleted.
CREATE TABLE IF NOT EXISTS recurring_orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'biweekly', 'monthly', 'quarterly', 'custom')),
    interval_days INTEGER,
    next_due_date TEXT NOT NULL,
    last_generated_at TEXT,
    auto_invoice INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'paused', 'cancelled', 'completed')),
    total_generated INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_user_id ON recurring_orders(user_id, next_due_date);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_status ON recurring_orders(status);

CREATE TRIGGER IF NOT EXISTS trg_recurring_orders_updated_at
AFTER UPDATE ON recurring_orders
FOR EACH ROW
BEGIN
    UPDATE recurring_orders SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS customer_scores (
    id TEXT PRIMARY KEY,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    score REAL NOT NULL DEFAULT 0,
    tier TEXT NOT NULL DEFAULT 'standard',
    order_count INTEGER NOT NULL DEFAULT 0,
    total_revenue REAL NOT NULL DEFAULT 0,
    avg_order_value REAL NOT NULL DEFAULT 0,
    repeat_rate REAL NOT NULL DEFAULT 0,
    last_order_days INTEGER NOT NULL DEFAULT 9999,
    computed_at TEXT NOT NULL DEFAULT (datetime('now')),
    recency_score REAL NOT NULL DEFAULT 0,
    frequency_score REAL NOT NULL DEFAULT 0,
    monetary_score REAL NOT NULL DEFAULT 0,
    payment_reliability REAL NOT NULL DEFAULT 0,
    last_order_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_customer_scores_contact ON customer_scores(contact_id);
CREATE INDEX IF NOT EXISTS idx_customer_scores_user ON customer_scores(user_id);
CREATE INDEX IF NOT EXISTS idx_customer_scores_tier ON customer_scores(tier);
-- The scoring writes against this with an insert that updates on conflict.
CREATE UNIQUE INDEX IF NOT EXISTS idx_customer_scores_contact_user ON customer_scores(contact_id, user_id);

CREATE TABLE IF NOT EXISTS scoring_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    weight_order_count REAL NOT NULL DEFAULT 25,
    weight_revenue REAL NOT NULL DEFAULT 35,
    weight_avg_value REAL NOT NULL DEFAULT 20,
    weight_recency REAL NOT NULL DEFAULT 20,
    vip_threshold REAL NOT NULL DEFAULT 75,
    low_threshold REAL NOT NULL DEFAULT 30,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    weight_payment REAL NOT NULL DEFAULT 20,
    recalculation_interval_days INTEGER NOT NULL DEFAULT 7,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_recalculated_at TEXT
);

CREATE TABLE IF NOT EXISTS tier_transitions (
    id TEXT PRIMARY KEY,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    old_tier TEXT NOT NULL,
    new_tier TEXT NOT NULL,
    old_score REAL NOT NULL,
    new_score REAL NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_contact ON tier_transitions(contact_id);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_user ON tier_transitions(user_id);
CREATE INDEX IF NOT EXISTS idx_tier_transitions_changed_at ON tier_transitions(changed_at);

-- Quotes stay when their account is deleted.
CREATE TABLE IF NOT EXISTS auto_quotes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    stl_filename TEXT NOT NULL,
    volume_cm3 REAL NOT NULL,
    surface_area_cm2 REAL,
    bounding_box_json TEXT,
    triangle_count INTEGER,
    complexity_score REAL,
    support_ratio REAL,
    estimated_time_min REAL NOT NULL,
    estimated_cost REAL NOT NULL,
    suggested_price REAL NOT NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_user_id ON auto_quotes(user_id, created_at DESC);

CREATE TABLE IF NOT EXISTS quote_accuracy (
    id TEXT PRIMARY KEY,
    quote_id TEXT NOT NULL REFERENCES auto_quotes(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    actual_time_min REAL,
    actual_cost REAL,
    time_accuracy_pct REAL,
    cost_accuracy_pct REAL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_quote_accuracy_quote_id ON quote_accuracy(quote_id);

CREATE TABLE IF NOT EXISTS dynamic_pricing_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    enabled INTEGER NOT NULL DEFAULT 0,
    utilization_threshold REAL NOT NULL DEFAULT 80,
    high_multiplier REAL NOT NULL DEFAULT 1.15,
    low_multiplier REAL NOT NULL DEFAULT 0.90,
    vip_discount REAL NOT NULL DEFAULT 10,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_config_user ON dynamic_pricing_config(user_id);

-- utilization and multiplier have no default: every insert must give them.
CREATE TABLE IF NOT EXISTS dynamic_pricing_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    utilization REAL NOT NULL,
    multiplier REAL NOT NULL,
    reason TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
ALTER TABLE dynamic_pricing_log ADD COLUMN timestamp TEXT;
ALTER TABLE dynamic_pricing_log ADD COLUMN base_price REAL NOT NULL DEFAULT 0;
ALTER TABLE dynamic_pricing_log ADD COLUMN final_price REAL NOT NULL DEFAULT 0;
ALTER TABLE dynamic_pricing_log ADD COLUMN vip_discount REAL NOT NULL DEFAULT 0;
UPDATE dynamic_pricing_log
   SET timestamp = COALESCE(NULLIF(created_at, ''), datetime('now'))
 WHERE timestamp IS NULL OR timestamp = '';
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_user ON dynamic_pricing_log(user_id);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_created ON dynamic_pricing_log(created_at);
CREATE INDEX IF NOT EXISTS idx_dynamic_pricing_log_ts ON dynamic_pricing_log(user_id, timestamp);

-- Tier discounts shared by all accounts. category_id and model_id are
-- INTEGER here although model ids are text elsewhere.
CREATE TABLE IF NOT EXISTS dynamic_pricing_rules (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    tier TEXT NOT NULL CHECK (tier IN ('vip', 'standard', 'low')),
    discount_pct REAL NOT NULL DEFAULT 0 CHECK (discount_pct >= 0 AND discount_pct <= 100),
    min_order_value REAL,
    max_discount_amount REAL,
    valid_from TEXT,
    valid_to TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    applies_to TEXT NOT NULL DEFAULT 'all' CHECK (applies_to IN ('all', 'category', 'model')),
    category_id INTEGER,
    model_id INTEGER,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_dpr_tier_enabled ON dynamic_pricing_rules(tier, enabled);
CREATE INDEX IF NOT EXISTS idx_dpr_applies_to ON dynamic_pricing_rules(applies_to);
-- Tax markings of documents, tax export files, and composite indexes for
-- the document lists.

ALTER TABLE documents ADD COLUMN gtu_codes TEXT;
ALTER TABLE documents ADD COLUMN mpp_required INTEGER NOT NULL DEFAULT 0;

CREATE INDEX IF NOT EXISTS idx_documents_user_id_created_at ON documents(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_documents_supplier_id_created_at ON documents(supplier_id, created_at DESC);

-- Tax files stay when their account is deleted.
CREATE TABLE IF NOT EXISTS jpk_exports (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    export_type TEXT NOT NULL CHECK (export_type IN ('JPK_V7M', 'JPK_V7K', 'JPK_FA')),
    period_year INTEGER NOT NULL,
    period_month INTEGER NOT NULL,
    is_correction INTEGER NOT NULL DEFAULT 0,
    correction_number INTEGER NOT NULL DEFAULT 0,
    document_count INTEGER NOT NULL DEFAULT 0,
    total_output_vat REAL NOT NULL DEFAULT 0,
    total_input_vat REAL NOT NULL DEFAULT 0,
    vat_due REAL NOT NULL DEFAULT 0,
    file_path TEXT,
    status TEXT NOT NULL DEFAULT 'generated' CHECK (status IN ('generated', 'validated', 'sent', 'accepted', 'rejected')),
    validation_errors TEXT,
    generated_at TEXT NOT NULL DEFAULT (datetime('now')),
    sent_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_jpk_exports_user_period ON jpk_exports(user_id, period_year DESC, period_month DESC);
CREATE INDEX IF NOT EXISTS idx_jpk_exports_status ON jpk_exports(status);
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
