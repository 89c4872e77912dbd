-- Composite indexes for the production lists (newest first, per status, per printer).

CREATE INDEX IF NOT EXISTS idx_print_jobs_printer_status_created ON print_jobs(printer_id, status, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_finished_at ON print_jobs(finished_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_id_created_at ON print_jobs(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_id_status ON print_jobs(user_id, status);

CREATE INDEX IF NOT EXISTS idx_production_orders_user_id_created_at ON production_orders(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_production_orders_user_id_status ON production_orders(user_id, status);
