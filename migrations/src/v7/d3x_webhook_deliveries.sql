-- A job posted to the webhook carries the core's delivery id: the row that
-- records it is keyed on it, so a delivery that reaches two pages is one job.
ALTER TABLE print_jobs ADD COLUMN webhook_delivery_id TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS idx_print_jobs_webhook_delivery ON print_jobs(webhook_delivery_id)
  WHERE webhook_delivery_id IS NOT NULL;
