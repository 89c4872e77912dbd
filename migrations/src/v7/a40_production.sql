-- The print jobs and production orders pages read the newest rows first, both stored time forms
-- compared as instants, and stop at the page's last one: the rowid every index ends in breaks
-- ties, so no sort of the matches is needed.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_instant ON print_jobs(user_id, julianday(created_at));
CREATE INDEX IF NOT EXISTS idx_production_orders_user_instant ON production_orders(user_id, julianday(created_at));

-- The material cost of a month's finished jobs, answered from the index alone.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_finished_cost ON print_jobs(user_id, status, finished_at, filament_cost);

-- The schedule's day grid: a printer's planned and running orders that end on or after a day,
-- found without passing over the orders it finished before.
CREATE INDEX IF NOT EXISTS idx_production_orders_printer_open_end ON production_orders(user_id, printer_id,
    julianday(COALESCE(scheduled_end, scheduled_start))) WHERE status IN ('planned', 'in_progress');
