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
