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
