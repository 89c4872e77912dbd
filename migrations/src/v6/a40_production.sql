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
