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
