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
