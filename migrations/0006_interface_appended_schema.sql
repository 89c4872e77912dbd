-- Indexes for the account and profile references that deletes follow.

CREATE INDEX IF NOT EXISTS idx_users_permission_profile_id ON users(permission_profile_id);
CREATE INDEX IF NOT EXISTS idx_user_invitations_created_by ON user_invitations(created_by);
CREATE INDEX IF NOT EXISTS idx_permission_profiles_created_by ON permission_profiles(created_by);
-- Reference lists filled by the warehouse step of the first-run wizard.

CREATE TABLE IF NOT EXISTS filament_categories (
    name TEXT PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS job_statuses (
    key TEXT PRIMARY KEY,
    label TEXT
);

CREATE TABLE IF NOT EXISTS expense_categories (
    name TEXT PRIMARY KEY
);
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
-- Print-job columns that the pages read, and indexes on references that deletes and joins follow.

ALTER TABLE print_jobs ADD COLUMN retry_count INTEGER;
ALTER TABLE print_jobs ADD COLUMN order_id TEXT REFERENCES orders(id) ON DELETE SET NULL;
ALTER TABLE print_jobs ADD COLUMN deadline TEXT;
ALTER TABLE print_jobs ADD COLUMN progress REAL;
ALTER TABLE print_jobs ADD COLUMN file_name TEXT;

CREATE INDEX IF NOT EXISTS idx_print_jobs_model_id ON print_jobs(model_id);
CREATE INDEX IF NOT EXISTS idx_print_jobs_filament_id ON print_jobs(filament_id);
CREATE INDEX IF NOT EXISTS idx_print_jobs_order_id ON print_jobs(order_id);
CREATE INDEX IF NOT EXISTS idx_production_orders_order_id ON production_orders(order_id);
CREATE INDEX IF NOT EXISTS idx_production_orders_model_id ON production_orders(model_id);
CREATE INDEX IF NOT EXISTS idx_production_orders_printer_id ON production_orders(printer_id);
CREATE INDEX IF NOT EXISTS idx_postproduction_print_job_id ON postproduction(print_job_id);
CREATE INDEX IF NOT EXISTS idx_postproduction_model_id ON postproduction(model_id);
CREATE INDEX IF NOT EXISTS idx_slice_history_profile_id ON slice_history(profile_id);
-- Period figures read one account's finished jobs by their end time.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_status_finished ON print_jobs(user_id, status, finished_at);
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
-- Who weighed a spool and where the weight came from; model extents for
-- plate nesting; indexes for the deletes and joins on catalogue references.

ALTER TABLE weight_measurements ADD COLUMN user_id TEXT REFERENCES users(id) ON DELETE CASCADE;
ALTER TABLE weight_measurements ADD COLUMN source TEXT;

-- Extent of a model in millimetres along X, Y and Z; null until known (the
-- nesting view then assumes its own fallback).
ALTER TABLE models ADD COLUMN bounding_x REAL;
ALTER TABLE models ADD COLUMN bounding_y REAL;
ALTER TABLE models ADD COLUMN bounding_z REAL;

CREATE INDEX IF NOT EXISTS idx_weight_measurements_user_id ON weight_measurements(user_id);
CREATE INDEX IF NOT EXISTS idx_model_bom_filament_id ON model_bom(filament_id);
CREATE INDEX IF NOT EXISTS idx_model_tags_user_id ON model_tags(user_id);
CREATE INDEX IF NOT EXISTS idx_price_history_user_id ON price_history(user_id);
CREATE INDEX IF NOT EXISTS idx_filaments_preferred_supplier_id ON filaments(preferred_supplier_id);
CREATE INDEX IF NOT EXISTS idx_filament_usage_filament_id ON filament_usage(filament_id);
CREATE INDEX IF NOT EXISTS idx_filament_usage_print_job_id ON filament_usage(print_job_id);
CREATE INDEX IF NOT EXISTS idx_stock_model_id ON stock(model_id);
CREATE INDEX IF NOT EXISTS idx_stock_warehouse_id ON stock(warehouse_id);
CREATE INDEX IF NOT EXISTS idx_stock_transfers_model_id ON stock_transfers(model_id);
CREATE INDEX IF NOT EXISTS idx_stock_transfers_from_warehouse_id ON stock_transfers(from_warehouse_id);
CREATE INDEX IF NOT EXISTS idx_stock_transfers_to_warehouse_id ON stock_transfers(to_warehouse_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_movement_ledger_user_id ON movement_ledger(user_id);
-- Balances per item and warehouse, and an item's movements over a period,
-- read only these indexes.
CREATE INDEX IF NOT EXISTS idx_movement_ledger_item_covering ON movement_ledger(item_id, created_at, user_id, movement_type, quantity, source_warehouse_id, dest_warehouse_id);
CREATE INDEX IF NOT EXISTS idx_movement_ledger_user_created ON movement_ledger(user_id, created_at, movement_type, quantity);
-- Marketplace import data on orders and their lines, payment and completion
-- of orders, limits and reminders of recurring orders, and indexes for the
-- deletes and joins on sales references.

ALTER TABLE orders ADD COLUMN external_id TEXT;
ALTER TABLE orders ADD COLUMN marketplace TEXT;
ALTER TABLE orders ADD COLUMN customer_email TEXT;
ALTER TABLE orders ADD COLUMN shipping_address TEXT;
ALTER TABLE orders ADD COLUMN has_unmapped_products INTEGER;
-- "paid" marks a paid order (read by customer scoring); completed_at is the
-- instant the order was completed (read by analytics). Null until set.
ALTER TABLE orders ADD COLUMN payment_status TEXT;
ALTER TABLE orders ADD COLUMN completed_at TEXT;

ALTER TABLE order_items ADD COLUMN sku TEXT;
ALTER TABLE order_items ADD COLUMN position INTEGER;

ALTER TABLE recurring_orders ADD COLUMN max_occurrences INTEGER;
ALTER TABLE recurring_orders ADD COLUMN notify_days_before INTEGER;

CREATE INDEX IF NOT EXISTS idx_order_items_model_id ON order_items(model_id);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_order_id ON recurring_orders(order_id);
CREATE INDEX IF NOT EXISTS idx_recurring_orders_contact_id ON recurring_orders(contact_id);
CREATE INDEX IF NOT EXISTS idx_sales_model_id ON sales(model_id);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_printer_id ON auto_quotes(printer_id);
CREATE INDEX IF NOT EXISTS idx_auto_quotes_filament_id ON auto_quotes(filament_id);
CREATE INDEX IF NOT EXISTS idx_quote_accuracy_print_job_id ON quote_accuracy(print_job_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_portal_branding_user_id ON portal_branding(user_id);
-- Customer scores group one account's orders by contact.
CREATE INDEX IF NOT EXISTS idx_orders_user_id_contact_id ON orders(user_id, contact_id);
-- Indexes for the deletes and joins on document references.

CREATE INDEX IF NOT EXISTS idx_documents_sale_id ON documents(sale_id);
CREATE INDEX IF NOT EXISTS idx_documents_order_id ON documents(order_id);
CREATE INDEX IF NOT EXISTS idx_document_items_model_id ON document_items(model_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_payments_user_id ON payments(user_id);
CREATE INDEX IF NOT EXISTS idx_operating_costs_user_id ON operating_costs(user_id);
CREATE INDEX IF NOT EXISTS idx_accounting_connections_user_id ON accounting_connections(user_id);
-- Indexes for the deletes and joins on marketplace and shipping references.

CREATE INDEX IF NOT EXISTS idx_marketplace_listings_account_id ON marketplace_listings(account_id);
CREATE INDEX IF NOT EXISTS idx_model_category_mappings_model_id ON model_category_mappings(model_id);
CREATE INDEX IF NOT EXISTS idx_ai_descriptions_user_id ON ai_descriptions(user_id);
CREATE INDEX IF NOT EXISTS idx_allegro_offers_model_id ON allegro_offers(model_id);
-- Deleted with their model by a trigger on models.
CREATE INDEX IF NOT EXISTS idx_sku_mappings_model_id ON sku_mappings(model_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_marketplace_connections_user_id ON marketplace_connections(user_id);
CREATE INDEX IF NOT EXISTS idx_shipping_labels_user_id ON shipping_labels(user_id);
