-- Local accounts and module permissions.

CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    display_name TEXT,
    language TEXT NOT NULL DEFAULT 'pl',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    role TEXT NOT NULL DEFAULT 'admin',
    permission_profile_id TEXT REFERENCES permission_profiles(id) ON DELETE SET NULL,
    avatar_path TEXT
);

CREATE TABLE IF NOT EXISTS user_invitations (
    id TEXT PRIMARY KEY,
    created_by TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    username TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'operator',
    used INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS permission_profiles (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS module_permissions (
    id TEXT PRIMARY KEY,
    profile_id TEXT NOT NULL REFERENCES permission_profiles(id) ON DELETE CASCADE,
    module_key TEXT NOT NULL,
    access_level TEXT NOT NULL DEFAULT 'read',
    UNIQUE (profile_id, module_key)
);

CREATE INDEX IF NOT EXISTS idx_module_perms_profile ON module_permissions(profile_id);

CREATE TABLE IF NOT EXISTS default_permissions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    module TEXT NOT NULL,
    role TEXT NOT NULL,
    level TEXT NOT NULL DEFAULT 'read',
    UNIQUE (module, role)
);

-- Both permission sources side by side, read-only.
CREATE VIEW IF NOT EXISTS permissions_unified_v AS
    SELECT 'default' AS source,
           NULL AS profile_id,
           role AS role,
           module AS module_key,
           level AS access_level
      FROM default_permissions
    UNION ALL
    SELECT 'profile' AS source,
           profile_id AS profile_id,
           NULL AS role,
           module_key AS module_key,
           access_level AS access_level
      FROM module_permissions;
-- Notifications, audit log, dashboard layout, analytics cache and application-wide singletons.

CREATE TABLE IF NOT EXISTS notifications (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL CHECK (category IN ('maintenance', 'orders', 'stock', 'printers', 'deadlines')),
    severity TEXT NOT NULL CHECK (severity IN ('info', 'warning', 'critical')),
    message TEXT NOT NULL,
    is_read INTEGER DEFAULT 0,
    related_module TEXT,
    related_record_id TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_notifications_user_read ON notifications(user_id, is_read, created_at);

CREATE TABLE IF NOT EXISTS notification_preferences (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    enabled INTEGER DEFAULT 1,
    UNIQUE (user_id, category)
);

CREATE TABLE IF NOT EXISTS alerts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    severity TEXT NOT NULL DEFAULT 'info',
    title TEXT NOT NULL,
    message TEXT,
    reference_type TEXT,
    reference_id TEXT,
    read INTEGER NOT NULL DEFAULT 0,
    dismissed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_alerts_user ON alerts(user_id);
CREATE INDEX IF NOT EXISTS idx_alerts_unread ON alerts(user_id, read, dismissed);

CREATE TABLE IF NOT EXISTS audit_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    module TEXT NOT NULL,
    record_id TEXT,
    operation TEXT NOT NULL CHECK (operation IN ('create', 'update', 'delete', 'login', 'login_failed', 'logout')),
    changed_fields TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_audit_log_user ON audit_log(user_id, created_at);
CREATE INDEX IF NOT EXISTS idx_audit_log_module ON audit_log(module, record_id);
CREATE INDEX IF NOT EXISTS idx_audit_log_user_id_v2 ON audit_log(user_id);

CREATE TABLE IF NOT EXISTS audit_archives (
    id TEXT PRIMARY KEY,
    file_path TEXT NOT NULL,
    entries_count INTEGER NOT NULL,
    date_from TEXT NOT NULL,
    date_to TEXT NOT NULL,
    archived_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS dashboard_layouts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    widget_type TEXT NOT NULL,
    grid_col INTEGER NOT NULL,
    grid_row INTEGER NOT NULL,
    size_w INTEGER DEFAULT 1,
    size_h INTEGER DEFAULT 1,
    config TEXT,
    position INTEGER DEFAULT 0,
    UNIQUE (user_id, grid_col, grid_row)
);

-- First form of the analytics cache; the next version rebuilds it with a period column.
CREATE TABLE IF NOT EXISTS analytics_cache (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    metric TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT,
    value REAL,
    computed_at TEXT DEFAULT (datetime('now')),
    UNIQUE (user_id, metric, period_start)
);

CREATE INDEX IF NOT EXISTS idx_analytics_cache_user_metric ON analytics_cache(user_id, metric, period_start DESC);

CREATE TABLE IF NOT EXISTS app_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    language TEXT NOT NULL DEFAULT 'pl',
    theme TEXT NOT NULL DEFAULT 'dark',
    data_dir TEXT,
    portable_mode INTEGER NOT NULL DEFAULT 0,
    auto_backup INTEGER NOT NULL DEFAULT 1,
    backup_interval_days INTEGER NOT NULL DEFAULT 7,
    first_run_completed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS pricing_defaults (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    electricity_cost_kwh REAL NOT NULL DEFAULT 0.85,
    labor_cost_hour REAL NOT NULL DEFAULT 30.0,
    default_margin_pct REAL NOT NULL DEFAULT 30.0,
    default_vat_rate REAL NOT NULL DEFAULT 23.0,
    currency TEXT NOT NULL DEFAULT 'PLN',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS wizard_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    current_step INTEGER NOT NULL DEFAULT 0,
    completed INTEGER NOT NULL DEFAULT 0,
    completed_at TEXT,
    skipped_steps TEXT NOT NULL DEFAULT '[]',
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS app_update_state (
    id TEXT PRIMARY KEY,
    current_version TEXT NOT NULL,
    last_check_at TEXT,
    available_version TEXT,
    download_path TEXT,
    status TEXT DEFAULT 'idle' CHECK (status IN ('idle', 'checking', 'downloading', 'ready', 'failed'))
);

-- Recursive triggers stay off, so the inner UPDATE does not fire these again.
CREATE TRIGGER IF NOT EXISTS trg_app_settings_updated_at
AFTER UPDATE ON app_settings
FOR EACH ROW
BEGIN
    UPDATE app_settings SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_pricing_defaults_updated_at
AFTER UPDATE ON pricing_defaults
FOR EACH ROW
BEGIN
    UPDATE pricing_defaults SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_wizard_state_updated_at
AFTER UPDATE ON wizard_state
FOR EACH ROW
BEGIN
    UPDATE wizard_state SET updated_at = datetime('now') WHERE id = NEW.id;
END;

INSERT OR IGNORE INTO app_settings (id) VALUES (1);
INSERT OR IGNORE INTO pricing_defaults (id) VALUES (1);
INSERT OR IGNORE INTO wizard_state (id) VALUES (1);
-- Printer fleet: printers, how they are reached, what polling records, maintenance.

CREATE TABLE IF NOT EXISTS printers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    brand TEXT,
    model TEXT,
    power_w REAL NOT NULL DEFAULT 250,
    status TEXT NOT NULL DEFAULT 'free',
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    total_print_hours REAL NOT NULL DEFAULT 0,
    nozzle_diameter_mm REAL NOT NULL DEFAULT 0.4,
    nozzle_material TEXT NOT NULL DEFAULT 'brass',
    bed_type TEXT,
    firmware TEXT,
    purchase_date TEXT,
    purchase_price REAL NOT NULL DEFAULT 0,
    serial_number TEXT,
    location TEXT,
    build_volume TEXT,
    connectivity TEXT,
    max_temp_hotend INTEGER,
    max_temp_bed INTEGER,
    image_path TEXT,
    default_profile_id TEXT REFERENCES slicer_profiles(id) ON DELETE SET NULL,
    expected_lifetime_h INTEGER,
    bed_size_x REAL,
    bed_size_y REAL,
    bed_size_z REAL,
    max_nozzle_temp INTEGER,
    max_bed_temp INTEGER,
    nozzle_diameter REAL
);

CREATE INDEX IF NOT EXISTS idx_printers_user ON printers(user_id);

CREATE TABLE IF NOT EXISTS cloud_accounts (
    id TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL CHECK (platform IN ('bambu_lab', 'prusa_connect', 'anycubic_cloud')),
    email TEXT NOT NULL,
    token TEXT,
    refresh_token TEXT,
    expires_at TEXT,
    status TEXT NOT NULL DEFAULT 'connected' CHECK (status IN ('connected', 'expired', 'error')),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, platform, email)
);

CREATE INDEX IF NOT EXISTS idx_cloud_accounts_user ON cloud_accounts(user_id);
CREATE INDEX IF NOT EXISTS idx_cloud_accounts_platform ON cloud_accounts(platform);

CREATE TRIGGER IF NOT EXISTS trg_cloud_accounts_updated_at
AFTER UPDATE ON cloud_accounts
FOR EACH ROW
BEGIN
    UPDATE cloud_accounts SET updated_at = datetime('now') WHERE id = NEW.id;
END;

-- Endpoints carry user_id without a reference: they go with their printer.
CREATE TABLE IF NOT EXISTS printer_endpoints (
    id TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    firmware TEXT NOT NULL DEFAULT 'octoprint' CHECK (firmware IN ('octoprint', 'klipper', 'bambu', 'prusa_connect', 'anycubic')),
    host TEXT NOT NULL,
    api_key TEXT,
    serial TEXT,
    access_code TEXT,
    webcam_url TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_seen_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    cloud_account_id TEXT REFERENCES cloud_accounts(id) ON DELETE SET NULL,
    cloud_id TEXT,
    default_slicer TEXT CHECK (default_slicer IN ('orcaslicer', 'prusaslicer', 'bambustudio')),
    FOREIGN KEY (printer_id) REFERENCES printers(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_printer_endpoints_printer ON printer_endpoints(printer_id);
CREATE INDEX IF NOT EXISTS idx_printer_endpoints_enabled ON printer_endpoints(enabled);
CREATE INDEX IF NOT EXISTS idx_printer_endpoints_cloud ON printer_endpoints(cloud_account_id);

CREATE TRIGGER IF NOT EXISTS trg_printer_endpoints_updated_at
AFTER UPDATE ON printer_endpoints
FOR EACH ROW
BEGIN
    UPDATE printer_endpoints SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS printer_status_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    state TEXT NOT NULL DEFAULT 'offline',
    bed_temp REAL,
    hotend_temp REAL,
    progress_pct REAL,
    job_name TEXT,
    remaining_minutes INTEGER,
    polled_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_printer_status_log_printer ON printer_status_log(printer_id);
CREATE INDEX IF NOT EXISTS idx_printer_status_log_polled ON printer_status_log(polled_at);

CREATE TABLE IF NOT EXISTS printer_monitor_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    protocol TEXT NOT NULL CHECK (protocol IN ('octoprint', 'moonraker')),
    base_url TEXT NOT NULL,
    api_key TEXT,
    poll_interval_seconds INTEGER DEFAULT 30,
    webcam_url TEXT,
    enabled INTEGER DEFAULT 1,
    UNIQUE (printer_id)
);

CREATE TABLE IF NOT EXISTS printer_telemetry (
    id TEXT PRIMARY KEY,
    printer_id TEXT NOT NULL,
    state TEXT NOT NULL,
    job_name TEXT,
    progress INTEGER,
    hotend_temp INTEGER,
    bed_temp INTEGER,
    polled_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_printer_telemetry_time ON printer_telemetry(printer_id, polled_at);

CREATE TABLE IF NOT EXISTS maintenance_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    type TEXT NOT NULL DEFAULT 'preventive',
    title TEXT NOT NULL,
    description TEXT,
    cost REAL NOT NULL DEFAULT 0,
    parts_used TEXT,
    performed_at TEXT NOT NULL DEFAULT (datetime('now')),
    next_due_at TEXT,
    duration_minutes INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'completed',
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_maintenance_user ON maintenance_log(user_id);
CREATE INDEX IF NOT EXISTS idx_maintenance_printer ON maintenance_log(printer_id);

CREATE TABLE IF NOT EXISTS maintenance_schedule (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    interval_hours INTEGER NOT NULL DEFAULT 500,
    last_performed_at TEXT,
    next_due_at TEXT,
    notes TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_maint_schedule_user ON maintenance_schedule(user_id);

-- Rows without a declared reference to the printer go with it here.
CREATE TRIGGER IF NOT EXISTS trg_printer_delete_scheduled_jobs
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM scheduled_jobs WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_maintenance_blocks
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM maintenance_blocks WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_monitor_config
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM printer_monitor_config WHERE printer_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printer_delete_telemetry
BEFORE DELETE ON printers
FOR EACH ROW
BEGIN
    DELETE FROM printer_telemetry WHERE printer_id = OLD.id;
END;
-- Production: print jobs, production orders, post-production, slicers and their profiles.

CREATE TABLE IF NOT EXISTS print_jobs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    filament_used_g REAL NOT NULL DEFAULT 0,
    duration_minutes INTEGER NOT NULL DEFAULT 0,
    filament_cost REAL NOT NULL DEFAULT 0,
    electricity_cost REAL NOT NULL DEFAULT 0,
    labor_cost REAL NOT NULL DEFAULT 0,
    depreciation_cost REAL NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'queued',
    started_at TEXT,
    finished_at TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    setup_cost REAL NOT NULL DEFAULT 0,
    postprocessing_cost REAL NOT NULL DEFAULT 0,
    qc_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    min_price REAL NOT NULL DEFAULT 0,
    catalog_price REAL NOT NULL DEFAULT 0,
    failed INTEGER NOT NULL DEFAULT 0,
    failure_reason TEXT,
    retry_of TEXT,
    gcode_path TEXT,
    actual_revenue REAL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);

CREATE INDEX IF NOT EXISTS idx_print_jobs_user ON print_jobs(user_id);
CREATE INDEX IF NOT EXISTS idx_print_jobs_status ON print_jobs(user_id, status);
CREATE INDEX IF NOT EXISTS idx_print_jobs_currency_status ON print_jobs(currency, status);

CREATE TRIGGER IF NOT EXISTS trg_printjob_delete_scheduled_jobs
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    DELETE FROM scheduled_jobs WHERE print_job_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_printjob_delete_print_queue
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    DELETE FROM print_queue WHERE print_job_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS production_orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL DEFAULT 'planned',
    priority TEXT NOT NULL DEFAULT 'normal',
    scheduled_start TEXT,
    scheduled_end TEXT,
    actual_start TEXT,
    actual_end TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    external_cost REAL DEFAULT 0,
    external_cost_currency TEXT DEFAULT 'PLN',
    external_cost_fx_rate REAL,
    external_cost_fx_rate_date TEXT
);

CREATE INDEX IF NOT EXISTS idx_production_orders_user ON production_orders(user_id);

CREATE TABLE IF NOT EXISTS postproduction (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL DEFAULT 'pending',
    steps_json TEXT NOT NULL DEFAULT '[]',
    assigned_to TEXT,
    started_at TEXT,
    completed_at TEXT,
    total_time_minutes INTEGER NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    quality_rating INTEGER,
    defects_count INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_postprod_user ON postproduction(user_id);
CREATE INDEX IF NOT EXISTS idx_postprod_status ON postproduction(user_id, status);

CREATE TABLE IF NOT EXISTS postprod_templates (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    steps_json TEXT NOT NULL DEFAULT '[]',
    estimated_minutes INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_postprod_templates_user ON postprod_templates(user_id);

CREATE TABLE IF NOT EXISTS slicer_configs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    type TEXT NOT NULL CHECK (type IN ('prusaslicer', 'bambustudio', 'anycubic')),
    name TEXT NOT NULL,
    executable_path TEXT NOT NULL,
    profiles_dir TEXT,
    output_dir TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slicer_configs_user ON slicer_configs(user_id);
CREATE INDEX IF NOT EXISTS idx_slicer_configs_user_id ON slicer_configs(user_id);

CREATE TRIGGER IF NOT EXISTS trg_slicer_configs_updated_at
AFTER UPDATE ON slicer_configs
FOR EACH ROW
BEGIN
    UPDATE slicer_configs SET updated_at = datetime('now') WHERE id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS slicer_profiles (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT REFERENCES printers(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    slicer_type TEXT NOT NULL CHECK (slicer_type IN ('orcaslicer', 'prusaslicer', 'bambustudio')),
    file_path TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    parameters_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slicer_profiles_user ON slicer_profiles(user_id);
CREATE INDEX IF NOT EXISTS idx_slicer_profiles_printer ON slicer_profiles(printer_id);

CREATE TRIGGER IF NOT EXISTS trg_slicer_profiles_updated_at
AFTER UPDATE ON slicer_profiles
FOR EACH ROW
BEGIN
    UPDATE slicer_profiles SET updated_at = datetime('now') WHERE id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS slice_history (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    printer_id TEXT REFERENCES printers(id) ON DELETE SET NULL,
    profile_id TEXT REFERENCES slicer_profiles(id) ON DELETE SET NULL,
    stl_path TEXT NOT NULL,
    stl_name TEXT,
    gcode_path TEXT,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'slicing', 'done', 'failed')),
    progress INTEGER NOT NULL DEFAULT 0,
    duration_ms INTEGER,
    print_time_minutes INTEGER,
    filament_used_g REAL,
    layer_height REAL,
    infill_percent INTEGER,
    error_message TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_slice_history_user ON slice_history(user_id);
CREATE INDEX IF NOT EXISTS idx_slice_history_printer ON slice_history(printer_id);
-- Planning and automation: print queue, schedule, maintenance blocks, agent runs, workflows.
-- References to jobs and printers here are not declared; parent delete triggers remove the rows.

CREATE TABLE IF NOT EXISTS print_queue (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    print_job_id TEXT NOT NULL,
    priority_score REAL DEFAULT 0,
    deadline_score REAL DEFAULT 0,
    customer_score REAL DEFAULT 0,
    margin_score REAL DEFAULT 0,
    estimated_start TEXT,
    estimated_end TEXT,
    is_at_risk INTEGER DEFAULT 0,
    is_unassignable INTEGER DEFAULT 0,
    unassignable_reason TEXT,
    position INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_print_queue_priority ON print_queue(user_id, priority_score DESC);

CREATE TRIGGER IF NOT EXISTS trg_print_queue_updated_at
AFTER UPDATE ON print_queue
FOR EACH ROW
BEGIN
    UPDATE print_queue SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS scheduled_jobs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    print_job_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    start_time TEXT NOT NULL,
    end_time TEXT NOT NULL,
    is_at_risk INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_scheduled_jobs_printer_time ON scheduled_jobs(printer_id, start_time, end_time);
CREATE INDEX IF NOT EXISTS idx_scheduled_jobs_user ON scheduled_jobs(user_id);

CREATE TRIGGER IF NOT EXISTS trg_scheduled_jobs_updated_at
AFTER UPDATE ON scheduled_jobs
FOR EACH ROW
BEGIN
    UPDATE scheduled_jobs SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS maintenance_blocks (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    start_time TEXT NOT NULL,
    end_time TEXT NOT NULL,
    reason TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS agent_history (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    run_id TEXT NOT NULL UNIQUE,
    timestamp TEXT NOT NULL DEFAULT (datetime('now')),
    mode TEXT NOT NULL,
    config_json TEXT NOT NULL DEFAULT '{}',
    input_summary_json TEXT NOT NULL DEFAULT '{}',
    result_json TEXT NOT NULL DEFAULT '{}',
    accepted INTEGER NOT NULL DEFAULT 0,
    reasoning TEXT
);

CREATE INDEX IF NOT EXISTS idx_agent_history_user ON agent_history(user_id);
CREATE INDEX IF NOT EXISTS idx_agent_history_run ON agent_history(run_id);

CREATE TABLE IF NOT EXISTS workflow_rules (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    enabled INTEGER DEFAULT 1,
    trigger_type TEXT NOT NULL,
    trigger_conditions TEXT,
    actions TEXT NOT NULL,
    max_retries INTEGER DEFAULT 3,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now'))
);

CREATE TRIGGER IF NOT EXISTS trg_workflow_rules_updated_at
AFTER UPDATE ON workflow_rules
FOR EACH ROW
BEGIN
    UPDATE workflow_rules SET updated_at = datetime('now') WHERE id = NEW.id;
END;

CREATE TABLE IF NOT EXISTS workflow_audit (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    rule_id TEXT NOT NULL,
    trigger_event TEXT NOT NULL,
    action_taken TEXT NOT NULL,
    affected_records TEXT,
    status TEXT DEFAULT 'success' CHECK (status IN ('success', 'failed')),
    error_message TEXT,
    executed_at TEXT DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_workflow_audit_rule ON workflow_audit(rule_id, executed_at);
CREATE INDEX IF NOT EXISTS idx_workflow_audit_user_id ON workflow_audit(user_id);

CREATE TRIGGER IF NOT EXISTS trg_workflow_rule_delete_audit
BEFORE DELETE ON workflow_rules
FOR EACH ROW
BEGIN
    DELETE FROM workflow_audit WHERE rule_id = OLD.id;
END;
-- Default access level of each role per module. INSERT OR IGNORE on (module, role): the first
-- level seeded for a pair stays, and a level an admin changed is never overwritten.

INSERT OR IGNORE INTO default_permissions (module, role, level) VALUES
    ('agent_panel', 'admin', 'full'),
    ('agent_panel', 'operator', 'edit'),
    ('agent_panel', 'viewer', 'view'),
    ('allegro', 'admin', 'full'),
    ('allegro', 'operator', 'edit'),
    ('allegro', 'viewer', 'view'),
    ('analytics', 'admin', 'full'),
    ('analytics', 'operator', 'view'),
    ('analytics', 'viewer', 'view'),
    ('audit_log', 'admin', 'full'),
    ('audit_log', 'operator', 'none'),
    ('audit_log', 'viewer', 'none'),
    ('calculator', 'admin', 'full'),
    ('calculator', 'operator', 'edit'),
    ('calculator', 'viewer', 'view'),
    ('catalog', 'admin', 'full'),
    ('catalog', 'operator', 'edit'),
    ('catalog', 'viewer', 'view'),
    ('cloud_printers', 'admin', 'full'),
    ('cloud_printers', 'operator', 'edit'),
    ('cloud_printers', 'viewer', 'view'),
    ('contacts', 'admin', 'full'),
    ('contacts', 'operator', 'edit'),
    ('contacts', 'viewer', 'view'),
    ('currencies', 'admin', 'full'),
    ('currencies', 'operator', 'view'),
    ('currencies', 'viewer', 'none'),
    ('customer_portal', 'admin', 'full'),
    ('customer_portal', 'operator', 'none'),
    ('customer_portal', 'viewer', 'none'),
    ('dashboard', 'admin', 'full'),
    ('dashboard', 'operator', 'edit'),
    ('dashboard', 'viewer', 'view'),
    ('documents', 'admin', 'full'),
    ('documents', 'operator', 'edit'),
    ('documents', 'viewer', 'view'),
    ('filaments', 'admin', 'full'),
    ('filaments', 'operator', 'edit'),
    ('filaments', 'viewer', 'view'),
    ('finance', 'admin', 'full'),
    ('finance', 'operator', 'view'),
    ('finance', 'viewer', 'none'),
    ('ksef', 'admin', 'full'),
    ('ksef', 'operator', 'view'),
    ('ksef', 'viewer', 'none'),
    ('maintenance', 'admin', 'full'),
    ('maintenance', 'operator', 'edit'),
    ('maintenance', 'viewer', 'view'),
    ('marketplace', 'admin', 'full'),
    ('marketplace', 'operator', 'read'),
    ('marketplace', 'viewer', 'none'),
    ('marketplace_fee_presets', 'admin', 'full'),
    ('marketplace_fee_presets', 'operator', 'view'),
    ('marketplace_fee_presets', 'viewer', 'none'),
    ('marketplaces', 'admin', 'full'),
    ('marketplaces', 'operator', 'edit'),
    ('marketplaces', 'viewer', 'view'),
    ('models', 'admin', 'full'),
    ('models', 'operator', 'edit'),
    ('models', 'viewer', 'view'),
    ('notes', 'admin', 'full'),
    ('notes', 'operator', 'edit'),
    ('notes', 'viewer', 'view'),
    ('notifications', 'admin', 'full'),
    ('notifications', 'operator', 'edit'),
    ('notifications', 'viewer', 'edit'),
    ('orders', 'admin', 'full'),
    ('orders', 'operator', 'edit'),
    ('orders', 'viewer', 'view'),
    ('permissions', 'admin', 'full'),
    ('permissions', 'operator', 'view'),
    ('permissions', 'viewer', 'none'),
    ('postproduction', 'admin', 'full'),
    ('postproduction', 'operator', 'edit'),
    ('postproduction', 'viewer', 'view'),
    ('print_jobs', 'admin', 'full'),
    ('print_jobs', 'operator', 'edit'),
    ('print_jobs', 'viewer', 'view'),
    ('printer_monitor', 'admin', 'full'),
    ('printer_monitor', 'operator', 'edit'),
    ('printer_monitor', 'viewer', 'view'),
    ('printer_monitoring', 'admin', 'full'),
    ('printer_monitoring', 'operator', 'edit'),
    ('printer_monitoring', 'viewer', 'view'),
    ('printers', 'admin', 'full'),
    ('printers', 'operator', 'edit'),
    ('printers', 'viewer', 'view'),
    ('production_orders', 'admin', 'full'),
    ('production_orders', 'operator', 'edit'),
    ('production_orders', 'viewer', 'view'),
    ('reports', 'admin', 'full'),
    ('reports', 'operator', 'edit'),
    ('reports', 'viewer', 'view'),
    ('sales', 'admin', 'full'),
    ('sales', 'operator', 'edit'),
    ('sales', 'viewer', 'view'),
    ('schedule', 'admin', 'full'),
    ('schedule', 'operator', 'edit'),
    ('schedule', 'viewer', 'view'),
    ('settings', 'admin', 'full'),
    ('settings', 'operator', 'view'),
    ('settings', 'viewer', 'none'),
    ('shipping', 'admin', 'full'),
    ('shipping', 'operator', 'edit'),
    ('shipping', 'viewer', 'view'),
    ('slicer', 'admin', 'full'),
    ('slicer', 'operator', 'edit'),
    ('slicer', 'viewer', 'view'),
    ('slicers', 'admin', 'full'),
    ('slicers', 'operator', 'edit'),
    ('slicers', 'viewer', 'view'),
    ('stock', 'admin', 'full'),
    ('stock', 'operator', 'edit'),
    ('stock', 'viewer', 'view'),
    ('users', 'admin', 'full'),
    ('users', 'operator', 'view'),
    ('users', 'viewer', 'none'),
    ('wizard', 'admin', 'full'),
    ('wizard', 'operator', 'none'),
    ('wizard', 'viewer', 'none'),
    ('workflows', 'admin', 'full'),
    ('workflows', 'operator', 'view'),
    ('workflows', 'viewer', 'none');

-- Keys of modules that were later merged into others; kept so older databases match.
INSERT OR IGNORE INTO default_permissions (module, role, level) VALUES
    ('price_history', 'admin', 'full'),
    ('price_history', 'operator', 'edit'),
    ('price_history', 'viewer', 'view'),
    ('documents_extended', 'admin', 'full'),
    ('documents_extended', 'operator', 'edit'),
    ('documents_extended', 'viewer', 'view'),
    ('movement_ledger', 'admin', 'full'),
    ('movement_ledger', 'operator', 'edit'),
    ('movement_ledger', 'viewer', 'view'),
    ('warehouses', 'admin', 'full'),
    ('warehouses', 'operator', 'edit'),
    ('warehouses', 'viewer', 'view'),
    ('printer_stats', 'admin', 'full'),
    ('printer_stats', 'operator', 'edit'),
    ('printer_stats', 'viewer', 'view'),
    ('connections', 'admin', 'full'),
    ('connections', 'operator', 'edit'),
    ('connections', 'viewer', 'view'),
    ('accounting_sync', 'admin', 'full'),
    ('accounting_sync', 'operator', 'edit'),
    ('accounting_sync', 'viewer', 'view'),
    ('scheduler', 'admin', 'full'),
    ('scheduler', 'operator', 'edit'),
    ('scheduler', 'viewer', 'view'),
    ('print_queue', 'admin', 'full'),
    ('print_queue', 'operator', 'edit'),
    ('print_queue', 'viewer', 'view'),
    ('model_browser', 'admin', 'full'),
    ('model_browser', 'operator', 'edit'),
    ('model_browser', 'viewer', 'view');

-- A later module group offers other levels for two keys; the first seed above wins.
INSERT OR IGNORE INTO default_permissions (module, role, level) VALUES
    ('marketplace', 'admin', 'full'),
    ('marketplace', 'operator', 'edit'),
    ('marketplace', 'viewer', 'view'),
    ('workflows', 'admin', 'full'),
    ('workflows', 'operator', 'edit'),
    ('workflows', 'viewer', 'view');
-- Tables that carry user_id without a declared reference lose the account's rows here; tables
-- whose user_id references users cascade by themselves.

CREATE TRIGGER IF NOT EXISTS trg_user_delete_scheduled_jobs
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM scheduled_jobs WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_maintenance_blocks
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM maintenance_blocks WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_print_queue
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM print_queue WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_marketplace_connections
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM marketplace_connections WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_sku_mappings
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM sku_mappings WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_shipping_labels
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM shipping_labels WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_dashboard_layouts
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM dashboard_layouts WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_workflow_rules
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM workflow_rules WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_printer_monitor_config
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM printer_monitor_config WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_payments
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM payments WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_operating_costs
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM operating_costs WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_notifications
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM notifications WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_notification_preferences
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM notification_preferences WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_movement_ledger
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM movement_ledger WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_portal_branding
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM portal_branding WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_accounting_connections
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM accounting_connections WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_audit_log
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM audit_log WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_analytics_cache
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM analytics_cache WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_workflow_audit
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM workflow_audit WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_marketplace_sync_log
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM marketplace_sync_log WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_marketplace_status_queue
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM marketplace_status_queue WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_accounting_exports
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM accounting_exports WHERE user_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_user_delete_slicer_configs
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM slicer_configs WHERE user_id = OLD.id;
END;
-- Catalogue, materials and finished-goods stock.

CREATE TABLE IF NOT EXISTS models (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    sku TEXT,
    category TEXT,
    description TEXT,
    default_price REAL NOT NULL DEFAULT 0,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    stl_path TEXT,
    stl_filename TEXT,
    min_price REAL NOT NULL DEFAULT 0,
    catalog_price REAL NOT NULL DEFAULT 0,
    photo_path TEXT,
    photo_prompt TEXT
);
CREATE INDEX IF NOT EXISTS idx_models_user ON models(user_id);

-- SKU mappings carry no declared reference to their model, so they go here.
CREATE TRIGGER IF NOT EXISTS trg_model_delete_sku_mappings
BEFORE DELETE ON models
FOR EACH ROW
BEGIN
    DELETE FROM sku_mappings WHERE model_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS model_bom (
    id TEXT PRIMARY KEY,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    filament_id TEXT REFERENCES filaments(id) ON DELETE SET NULL,
    description TEXT NOT NULL,
    quantity_g REAL NOT NULL DEFAULT 0,
    position INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS idx_model_bom ON model_bom(model_id);

CREATE TABLE IF NOT EXISTS model_tags (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    UNIQUE (model_id, tag)
);
CREATE INDEX IF NOT EXISTS idx_model_tags ON model_tags(model_id);

CREATE TABLE IF NOT EXISTS price_history (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    field_name TEXT NOT NULL,
    old_value REAL,
    new_value REAL NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_price_history_entity ON price_history(entity_type, entity_id);
CREATE INDEX IF NOT EXISTS idx_price_history_date ON price_history(changed_at);

CREATE TABLE IF NOT EXISTS repo_accounts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    service TEXT NOT NULL,
    username TEXT,
    password TEXT,
    api_key TEXT,
    cookie TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_used_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, service)
);

CREATE TABLE IF NOT EXISTS color_palettes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    mode TEXT NOT NULL DEFAULT 'solid',
    color_primary TEXT NOT NULL,
    color_secondary TEXT,
    color_tertiary TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_color_palettes_user ON color_palettes(user_id);

CREATE TABLE IF NOT EXISTS filaments (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    brand TEXT,
    material TEXT NOT NULL DEFAULT 'PLA',
    color TEXT,
    weight_initial_g REAL NOT NULL DEFAULT 1000,
    weight_current_g REAL NOT NULL DEFAULT 1000,
    purchase_price REAL NOT NULL DEFAULT 0,
    purchase_date TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    color_mode TEXT NOT NULL DEFAULT 'solid',
    color_primary TEXT,
    color_secondary TEXT,
    color_tertiary TEXT,
    low_stock_threshold_g REAL NOT NULL DEFAULT 100,
    reorder_url TEXT,
    supplier TEXT,
    is_abrasive INTEGER NOT NULL DEFAULT 0,
    requires_drying INTEGER NOT NULL DEFAULT 0,
    requires_chamber INTEGER NOT NULL DEFAULT 0,
    density_g_cm3 REAL,
    diameter_mm REAL NOT NULL DEFAULT 1.75,
    material_form TEXT NOT NULL DEFAULT 'filament'
);
CREATE INDEX IF NOT EXISTS idx_filaments_user ON filaments(user_id);

-- material_form is guarded by triggers rather than a CHECK so that the list
-- can change without rebuilding the table.
CREATE TRIGGER IF NOT EXISTS trg_filaments_material_form_insert
BEFORE INSERT ON filaments
FOR EACH ROW
WHEN NEW.material_form NOT IN ('filament', 'resin', 'powder')
BEGIN
    SELECT RAISE(ABORT, 'material_form must be one of: filament, resin, powder');
END;

CREATE TRIGGER IF NOT EXISTS trg_filaments_material_form_update
BEFORE UPDATE ON filaments
FOR EACH ROW
WHEN NEW.material_form NOT IN ('filament', 'resin', 'powder')
BEGIN
    SELECT RAISE(ABORT, 'material_form must be one of: filament, resin, powder');
END;

CREATE TABLE IF NOT EXISTS filament_usage (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    filament_id TEXT NOT NULL REFERENCES filaments(id) ON DELETE CASCADE,
    print_job_id TEXT REFERENCES print_jobs(id) ON DELETE SET NULL,
    amount_g REAL NOT NULL DEFAULT 0,
    used_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_filament_usage_user ON filament_usage(user_id);

CREATE TABLE IF NOT EXISTS warehouses (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    type TEXT NOT NULL DEFAULT 'finished',
    description TEXT,
    is_default INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    location TEXT
);
CREATE INDEX IF NOT EXISTS idx_warehouses_user ON warehouses(user_id);

-- One stock row per model and account, whatever the warehouse.
CREATE TABLE IF NOT EXISTS stock (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    quantity INTEGER NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    unit_price REAL NOT NULL DEFAULT 0,
    location TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    shelf_location TEXT,
    UNIQUE (user_id, model_id)
);
CREATE INDEX IF NOT EXISTS idx_stock_user ON stock(user_id);

CREATE TABLE IF NOT EXISTS stock_transfers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    from_warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    to_warehouse_id TEXT REFERENCES warehouses(id) ON DELETE SET NULL,
    from_location TEXT,
    to_location TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    reason TEXT,
    transferred_at TEXT NOT NULL DEFAULT (datetime('now')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_stock_transfers_user ON stock_transfers(user_id);

-- Append-only: a correction is a new row. Rows go with their account through
-- a delete trigger on users.
CREATE TABLE IF NOT EXISTS movement_ledger (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    movement_type TEXT NOT NULL CHECK (movement_type IN (
        'receipt', 'release', 'internal_consumption', 'transfer',
        'consumption', 'production_output', 'sale', 'correction')),
    item_id TEXT NOT NULL,
    quantity REAL NOT NULL,
    unit_cost REAL DEFAULT 0,
    source_warehouse_id TEXT,
    dest_warehouse_id TEXT,
    document_ref TEXT,
    print_job_ref TEXT,
    notes TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_movement_ledger_item ON movement_ledger(item_id, created_at);
CREATE INDEX IF NOT EXISTS idx_movement_ledger_warehouse ON movement_ledger(source_warehouse_id, dest_warehouse_id);
-- Pricing settings, customers, orders, sales, fee presets and the portal.

-- Created with only user_id; every other column takes its default.
CREATE TABLE IF NOT EXISTS settings (
    user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    electricity_price_per_kwh REAL NOT NULL DEFAULT 1.00,
    labor_rate_per_hour REAL NOT NULL DEFAULT 35.00,
    depreciation_per_hour REAL NOT NULL DEFAULT 2.50,
    default_extra_cost REAL NOT NULL DEFAULT 0.00,
    default_margin_percent REAL NOT NULL DEFAULT 30.00,
    currency TEXT NOT NULL DEFAULT 'PLN',
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    min_margin_percent REAL NOT NULL DEFAULT 10.00,
    catalog_margin_percent REAL NOT NULL DEFAULT 60.00,
    vat_rate REAL NOT NULL DEFAULT 23.00,
    monthly_fixed_costs REAL NOT NULL DEFAULT 0.00,
    default_packaging_cost REAL NOT NULL DEFAULT 0.00,
    default_shipping_cost REAL NOT NULL DEFAULT 0.00,
    setup_cost_per_job REAL NOT NULL DEFAULT 0.00,
    postprocessing_cost_per_unit REAL NOT NULL DEFAULT 0.00,
    qc_cost_per_unit REAL NOT NULL DEFAULT 0.00,
    reporting_currency TEXT NOT NULL DEFAULT 'PLN',
    fx_active_currencies TEXT NOT NULL DEFAULT 'PLN,EUR,USD',
    default_nozzle_wear_cost REAL NOT NULL DEFAULT 0,
    default_build_plate_cost REAL NOT NULL DEFAULT 0,
    default_drying_cost REAL NOT NULL DEFAULT 0,
    default_marketplace_fee_pct REAL NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS contacts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type TEXT NOT NULL DEFAULT 'customer',
    company_name TEXT,
    contact_name TEXT,
    email TEXT,
    phone TEXT,
    nip TEXT,
    street TEXT,
    postal_code TEXT,
    city TEXT,
    country TEXT DEFAULT 'Polska',
    tags TEXT,
    source TEXT,
    total_orders INTEGER NOT NULL DEFAULT 0,
    total_revenue REAL NOT NULL DEFAULT 0,
    last_order_at TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_contacts_user ON contacts(user_id);
CREATE INDEX IF NOT EXISTS idx_contacts_type ON contacts(user_id, type);

CREATE TABLE IF NOT EXISTS orders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    order_number TEXT,
    customer_name TEXT NOT NULL,
    customer_contact TEXT,
    status TEXT NOT NULL DEFAULT 'new',
    priority TEXT NOT NULL DEFAULT 'normal',
    total_amount REAL NOT NULL DEFAULT 0,
    due_date TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_orders_user ON orders(user_id);

-- Shipping labels carry no declared reference to their order.
CREATE TRIGGER IF NOT EXISTS trg_order_delete_shipping_labels
BEFORE DELETE ON orders
FOR EACH ROW
BEGIN
    DELETE FROM shipping_labels WHERE order_id = OLD.id;
END;

CREATE TABLE IF NOT EXISTS order_items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    description TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    unit_price REAL NOT NULL DEFAULT 0,
    line_total REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items(order_id);

CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    customer_name TEXT,
    channel TEXT,
    quantity INTEGER NOT NULL DEFAULT 1,
    unit_price REAL NOT NULL DEFAULT 0,
    total_price REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    profit REAL NOT NULL DEFAULT 0,
    sold_at TEXT NOT NULL DEFAULT (datetime('now')),
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    vat_rate REAL NOT NULL DEFAULT 23.00,
    net_price REAL NOT NULL DEFAULT 0,
    vat_amount REAL NOT NULL DEFAULT 0,
    gross_price REAL NOT NULL DEFAULT 0,
    shipping_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    margin_percent REAL NOT NULL DEFAULT 0,
    markup_percent REAL NOT NULL DEFAULT 0,
    document_id TEXT,
    contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT
);
CREATE INDEX IF NOT EXISTS idx_sales_user ON sales(user_id);
CREATE INDEX IF NOT EXISTS idx_sales_date ON sales(user_id, sold_at);

-- Shared by all accounts. A new rate is a new row with a later applies_from;
-- the old row then gets an applies_to.
CREATE TABLE IF NOT EXISTS marketplace_fee_presets (
    id TEXT PRIMARY KEY,
    marketplace TEXT NOT NULL,
    fee_pct REAL NOT NULL,
    fee_min REAL,
    fee_max REAL,
    currency TEXT NOT NULL DEFAULT 'PLN',
    applies_from TEXT NOT NULL DEFAULT (datetime('now')),
    applies_to TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_mfp_marketplace_from ON marketplace_fee_presets(marketplace, applies_from);
CREATE INDEX IF NOT EXISTS idx_mfp_active ON marketplace_fee_presets(marketplace, applies_to);

CREATE TRIGGER IF NOT EXISTS trg_mfp_updated_at
AFTER UPDATE ON marketplace_fee_presets
FOR EACH ROW
BEGIN
    UPDATE marketplace_fee_presets SET updated_at = datetime('now') WHERE id = NEW.id;
END;

INSERT OR IGNORE INTO marketplace_fee_presets
    (id, marketplace, fee_pct, fee_min, currency, applies_from, applies_to, notes)
VALUES
    ('mfp_allegro_2024', 'allegro', 10.0, 0.5, 'PLN', '2024-01-01 00:00:00', NULL,
     'Standard rate, 10% from final price including shipping. Fee_min 0.5 PLN per transaction.'),
    ('mfp_ebay_2025', 'ebay', 12.5, NULL, 'EUR', '2025-01-01 00:00:00', NULL,
     'Final value fee for category Hobby/Crafts. Excludes payment processing (~3%).'),
    ('mfp_etsy_2024', 'etsy', 6.5, NULL, 'EUR', '2024-04-01 00:00:00', NULL,
     '6.5% transaction fee + listing $0.20 + payment processing 4-6% (NOT included in fee_pct).'),
    ('mfp_amazon_2024', 'amazon', 15.0, NULL, 'EUR', '2024-01-01 00:00:00', NULL,
     'Referral fee 15% for Home & Garden category. Marketplace stub — full integration in v2.'),
    ('mfp_olx_2024', 'olx', 0.0, 0.0, 'PLN', '2024-01-01 00:00:00', NULL,
     'Free listings for individual sellers. Premium options (paid promotion) handled separately.');

-- Rows go with their account through a delete trigger on users.
CREATE TABLE IF NOT EXISTS portal_branding (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    logo_path TEXT,
    primary_color TEXT DEFAULT '#2563eb',
    company_name TEXT NOT NULL,
    contact_email TEXT NOT NULL,
    contact_phone TEXT,
    updated_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS portal_sessions (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    order_number TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    last_activity_at TEXT DEFAULT (datetime('now')),
    expires_at TEXT NOT NULL
);
-- Seller data, documents with lines and numbering, quotes, payments, costs
-- and invoicing-service connections.

-- One row per account; writers insert and update on a conflict of user_id.
CREATE TABLE IF NOT EXISTS company_info (
    user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    company_name TEXT,
    owner_name TEXT,
    nip TEXT,
    regon TEXT,
    street TEXT,
    postal_code TEXT,
    city TEXT,
    country TEXT NOT NULL DEFAULT 'Polska',
    bank_name TEXT,
    bank_account TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    logo_path TEXT,
    invoice_notes TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS document_sequences (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    doc_type TEXT NOT NULL,
    prefix TEXT NOT NULL DEFAULT '',
    year INTEGER NOT NULL,
    last_number INTEGER NOT NULL DEFAULT 0,
    format_pattern TEXT NOT NULL DEFAULT '{prefix}/{number}/{year}',
    UNIQUE (user_id, doc_type, year)
);

-- doc_type is an upper-case code (FV, FK, PRO, QUOTE, PZ, WZ, RW, PW, MM, ZZ);
-- it has no CHECK list on purpose.
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    doc_type TEXT NOT NULL,
    doc_number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    issue_date TEXT NOT NULL DEFAULT (date('now')),
    sale_date TEXT,
    due_date TEXT,
    payment_method TEXT NOT NULL DEFAULT 'transfer',
    counterparty_name TEXT,
    counterparty_nip TEXT,
    counterparty_address TEXT,
    counterparty_city TEXT,
    counterparty_postal TEXT,
    total_net REAL NOT NULL DEFAULT 0,
    total_vat REAL NOT NULL DEFAULT 0,
    total_gross REAL NOT NULL DEFAULT 0,
    sale_id TEXT REFERENCES sales(id) ON DELETE SET NULL,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    original_invoice_id TEXT,
    correction_reason TEXT,
    supplier_id TEXT,
    delivery_status TEXT,
    source_proforma_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    source_quote_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    failed_invoice_attempts INTEGER NOT NULL DEFAULT 0,
    ksef_number TEXT,
    ksef_status TEXT NOT NULL DEFAULT 'draft' CHECK (ksef_status IN (
        'draft', 'queued', 'sending', 'accepted', 'rejected', 'error', 'failed')),
    ksef_sent_at TEXT,
    ksef_accepted_at TEXT,
    ksef_rejection_reason TEXT,
    ksef_next_retry_at TEXT,
    ksef_retry_count INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT,
    fx_table TEXT
);
CREATE INDEX IF NOT EXISTS idx_documents_user ON documents(user_id);
CREATE INDEX IF NOT EXISTS idx_documents_type ON documents(user_id, doc_type);
CREATE INDEX IF NOT EXISTS idx_documents_source_proforma ON documents(source_proforma_id);
CREATE INDEX IF NOT EXISTS idx_documents_source_quote ON documents(source_quote_id);

CREATE TABLE IF NOT EXISTS document_items (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 1,
    description TEXT NOT NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    quantity REAL NOT NULL DEFAULT 1,
    unit TEXT NOT NULL DEFAULT 'szt.',
    unit_net_price REAL NOT NULL DEFAULT 0,
    vat_rate REAL NOT NULL DEFAULT 23.00,
    net_amount REAL NOT NULL DEFAULT 0,
    vat_amount REAL NOT NULL DEFAULT 0,
    gross_amount REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_document_items_doc ON document_items(document_id);

-- Cost breakdown of a QUOTE document, one row per quote.
CREATE TABLE IF NOT EXISTS quote_details (
    quote_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
    printer_name TEXT,
    filament_name TEXT,
    filament_used_g REAL NOT NULL DEFAULT 0,
    duration_minutes REAL NOT NULL DEFAULT 0,
    quantity INTEGER NOT NULL DEFAULT 1,
    filament_cost REAL NOT NULL DEFAULT 0,
    electricity_cost REAL NOT NULL DEFAULT 0,
    labor_cost REAL NOT NULL DEFAULT 0,
    depreciation_cost REAL NOT NULL DEFAULT 0,
    setup_cost REAL NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    postprocessing_cost REAL NOT NULL DEFAULT 0,
    qc_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    min_unit_price REAL NOT NULL DEFAULT 0,
    catalog_unit_price REAL NOT NULL DEFAULT 0,
    suggested_unit_price REAL NOT NULL DEFAULT 0,
    custom_margin_percent REAL NOT NULL DEFAULT 0,
    custom_unit_price REAL NOT NULL DEFAULT 0,
    unit_gross_price REAL NOT NULL DEFAULT 0,
    validity_days INTEGER NOT NULL DEFAULT 14,
    valid_until TEXT NOT NULL,
    terms_and_conditions TEXT
);
CREATE INDEX IF NOT EXISTS idx_quote_details_quote ON quote_details(quote_id);

CREATE TABLE IF NOT EXISTS quote_snapshots (
    id TEXT PRIMARY KEY,
    quote_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    perspective TEXT NOT NULL CHECK (perspective IN ('isometric', 'front', 'side', 'top')),
    image_data TEXT NOT NULL,
    width INTEGER NOT NULL DEFAULT 1024,
    height INTEGER NOT NULL DEFAULT 768,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_quote_snapshots_quote ON quote_snapshots(quote_id);

-- invoice_id has no declared reference: payments outlive their invoice.
-- Rows go with their account through a delete trigger on users.
CREATE TABLE IF NOT EXISTS payments (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    amount REAL NOT NULL,
    payment_method TEXT NOT NULL CHECK (payment_method IN ('bank_transfer', 'cash', 'online')),
    payment_date TEXT NOT NULL,
    registered_by TEXT NOT NULL,
    notes TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_payments_invoice ON payments(invoice_id);

CREATE TABLE IF NOT EXISTS operating_costs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    amount REAL NOT NULL,
    description TEXT,
    cost_date TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS accounting_connections (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('wfirma', 'fakturownia', 'ifirma')),
    credentials_encrypted TEXT NOT NULL,
    status TEXT DEFAULT 'disconnected',
    last_validated_at TEXT,
    last_sync_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

-- Exports carry no connection id; they belong to a connection by account
-- and platform.
CREATE TRIGGER IF NOT EXISTS trg_accounting_conn_delete_exports
BEFORE DELETE ON accounting_connections
FOR EACH ROW
BEGIN
    DELETE FROM accounting_exports WHERE user_id = OLD.user_id AND platform = OLD.platform;
END;

CREATE TABLE IF NOT EXISTS accounting_exports (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    platform TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    external_id TEXT,
    status TEXT DEFAULT 'pending' CHECK (status IN ('pending', 'exported', 'failed')),
    error_message TEXT,
    exported_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_accounting_exports_user_id ON accounting_exports(user_id);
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
-- Marketplace accounts, listings, categories, order synchronisation, Allegro
-- and shipping labels.

-- Several accounts per platform are allowed, told apart by account_label.
CREATE TABLE IF NOT EXISTS marketplace_accounts (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    account_label TEXT,
    client_id TEXT,
    client_secret TEXT,
    access_token TEXT,
    refresh_token TEXT,
    token_expires_at TEXT,
    scope TEXT,
    marketplace_id TEXT,
    shop_id TEXT,
    metadata_json TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_ma_uniq ON marketplace_accounts(user_id, platform, account_label);

CREATE TABLE IF NOT EXISTS marketplace_listings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES marketplace_accounts(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    platform TEXT NOT NULL,
    external_id TEXT,
    external_url TEXT,
    title TEXT NOT NULL,
    description_pl TEXT,
    description_en TEXT,
    description_de TEXT,
    active_language TEXT DEFAULT 'pl',
    category_external_id TEXT,
    price REAL NOT NULL,
    currency TEXT DEFAULT 'PLN',
    quantity INTEGER NOT NULL DEFAULT 0,
    condition TEXT DEFAULT 'NEW',
    status TEXT NOT NULL DEFAULT 'draft',
    sync_status TEXT DEFAULT 'pending',
    sync_error TEXT,
    last_synced_at TEXT,
    metadata_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    listing_currency TEXT,
    fx_rate_at_listing REAL,
    fx_rate_date TEXT,
    fee_override REAL
);
CREATE INDEX IF NOT EXISTS idx_ml_user ON marketplace_listings(user_id);
CREATE INDEX IF NOT EXISTS idx_ml_model ON marketplace_listings(model_id);
CREATE INDEX IF NOT EXISTS idx_ml_status ON marketplace_listings(status);

-- Cached category trees, shared by all accounts.
CREATE TABLE IF NOT EXISTS marketplace_categories (
    id TEXT PRIMARY KEY,
    platform TEXT NOT NULL,
    marketplace_id TEXT NOT NULL DEFAULT 'default',
    external_id TEXT NOT NULL,
    parent_external_id TEXT,
    name TEXT NOT NULL,
    full_path TEXT NOT NULL,
    level INTEGER NOT NULL DEFAULT 0,
    is_leaf INTEGER NOT NULL DEFAULT 0,
    metadata_json TEXT,
    cached_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_mc_uniq ON marketplace_categories(platform, marketplace_id, external_id);
CREATE INDEX IF NOT EXISTS idx_mc_parent ON marketplace_categories(platform, marketplace_id, parent_external_id);
CREATE INDEX IF NOT EXISTS idx_mc_leaf ON marketplace_categories(platform, marketplace_id, is_leaf);

CREATE TABLE IF NOT EXISTS model_category_mappings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    marketplace_id TEXT,
    category_external_id TEXT NOT NULL,
    category_full_path TEXT,
    attributes_json TEXT,
    auto_assigned INTEGER NOT NULL DEFAULT 0,
    confidence REAL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
-- Rows with a null marketplace_id do not collide.
CREATE UNIQUE INDEX IF NOT EXISTS idx_mcm_uniq ON model_category_mappings(user_id, model_id, platform, marketplace_id);

CREATE TABLE IF NOT EXISTS category_rules (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    marketplace_id TEXT,
    keywords TEXT NOT NULL,
    category_external_id TEXT NOT NULL,
    category_full_path TEXT,
    priority INTEGER DEFAULT 0,
    match_count INTEGER DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_cr_platform ON category_rules(user_id, platform);

CREATE TABLE IF NOT EXISTS ai_descriptions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL REFERENCES models(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    language TEXT NOT NULL,
    description TEXT NOT NULL,
    ai_provider TEXT,
    prompt_used TEXT,
    suggested_category_json TEXT,
    generated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_aid_model ON ai_descriptions(model_id, platform, language);

-- The tables below carry user_id without a declared reference; their rows go
-- with the account through delete triggers on users.
CREATE TABLE IF NOT EXISTS marketplace_connections (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL CHECK (marketplace IN ('allegro', 'amazon', 'etsy')),
    credentials_encrypted TEXT NOT NULL,
    status TEXT DEFAULT 'disconnected',
    sync_interval_minutes INTEGER DEFAULT 15,
    last_sync_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

-- Written with INSERT OR REPLACE; model_id rows go with the model through a
-- delete trigger on models.
CREATE TABLE IF NOT EXISTS sku_mappings (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    external_sku TEXT NOT NULL,
    model_id TEXT,
    created_at TEXT DEFAULT (datetime('now')),
    UNIQUE (user_id, marketplace, external_sku)
);

CREATE TABLE IF NOT EXISTS marketplace_sync_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    direction TEXT NOT NULL CHECK (direction IN ('import', 'export')),
    items_synced INTEGER DEFAULT 0,
    items_skipped INTEGER DEFAULT 0,
    errors_count INTEGER DEFAULT 0,
    error_details TEXT,
    started_at TEXT NOT NULL,
    completed_at TEXT,
    status TEXT DEFAULT 'running'
);
CREATE INDEX IF NOT EXISTS idx_marketplace_sync_log_user_id ON marketplace_sync_log(user_id);

CREATE TABLE IF NOT EXISTS marketplace_status_queue (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    marketplace TEXT NOT NULL,
    order_id TEXT NOT NULL,
    external_order_id TEXT NOT NULL,
    new_status TEXT NOT NULL,
    queued_at TEXT DEFAULT (datetime('now')),
    sent_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_marketplace_status_queue_user_id ON marketplace_status_queue(user_id);

CREATE TABLE IF NOT EXISTS allegro_config (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
    client_id TEXT NOT NULL DEFAULT '',
    client_secret TEXT NOT NULL DEFAULT '',
    access_token TEXT,
    refresh_token TEXT,
    token_expires_at TEXT,
    sandbox INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS allegro_offers (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    allegro_offer_id TEXT,
    title TEXT NOT NULL,
    price REAL NOT NULL DEFAULT 0,
    quantity INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'draft',
    category_id TEXT,
    last_synced_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_allegro_offers_user ON allegro_offers(user_id);

-- order_id has no declared reference; labels go with their order through a
-- delete trigger on orders.
CREATE TABLE IF NOT EXISTS shipping_labels (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    order_id TEXT NOT NULL,
    carrier TEXT NOT NULL CHECK (carrier IN ('inpost', 'dpd', 'dhl', 'poczta_polska')),
    tracking_number TEXT,
    label_pdf_path TEXT,
    cost REAL DEFAULT 0,
    paczkomat_id TEXT,
    status TEXT DEFAULT 'created',
    error_message TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_shipping_labels_order ON shipping_labels(order_id);
