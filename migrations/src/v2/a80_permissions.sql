-- Default access levels of the modules added in this version.

INSERT OR IGNORE INTO default_permissions (module, role, level) VALUES
    ('auto_quoting', 'admin', 'full'),
    ('auto_quoting', 'operator', 'edit'),
    ('auto_quoting', 'viewer', 'view'),
    ('batch_printing', 'admin', 'full'),
    ('batch_printing', 'operator', 'edit'),
    ('batch_printing', 'viewer', 'view'),
    ('continuous_printing', 'admin', 'full'),
    ('continuous_printing', 'operator', 'edit'),
    ('continuous_printing', 'viewer', 'view'),
    ('customer_scoring', 'admin', 'full'),
    ('customer_scoring', 'operator', 'edit'),
    ('customer_scoring', 'viewer', 'view'),
    ('dynamic_pricing', 'admin', 'full'),
    ('dynamic_pricing', 'operator', 'edit'),
    ('dynamic_pricing', 'viewer', 'view'),
    ('failure_detection', 'admin', 'full'),
    ('failure_detection', 'operator', 'view'),
    ('failure_detection', 'viewer', 'view'),
    ('nesting', 'admin', 'full'),
    ('nesting', 'operator', 'edit'),
    ('nesting', 'viewer', 'view'),
    ('profit_analytics', 'admin', 'full'),
    ('profit_analytics', 'operator', 'view'),
    ('profit_analytics', 'viewer', 'view'),
    ('recurring_orders', 'admin', 'full'),
    ('recurring_orders', 'operator', 'edit'),
    ('recurring_orders', 'viewer', 'view'),
    ('timelapse', 'admin', 'full'),
    ('timelapse', 'operator', 'edit'),
    ('timelapse', 'viewer', 'view'),
    ('jpk_export', 'admin', 'full'),
    ('jpk_export', 'operator', 'view'),
    ('jpk_export', 'viewer', 'none'),
    ('floor_plan', 'admin', 'full'),
    ('floor_plan', 'operator', 'edit'),
    ('floor_plan', 'viewer', 'view');

-- Module keys merged into their successors. In default_permissions a role's existing level for
-- the new key wins and the old row goes; otherwise the old row takes the new key.

DELETE FROM default_permissions
 WHERE module = 'price_history'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'catalog');
UPDATE default_permissions SET module = 'catalog' WHERE module = 'price_history';

DELETE FROM default_permissions
 WHERE module = 'documents_extended'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'documents');
UPDATE default_permissions SET module = 'documents' WHERE module = 'documents_extended';

DELETE FROM default_permissions
 WHERE module = 'movement_ledger'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'stock');
UPDATE default_permissions SET module = 'stock' WHERE module = 'movement_ledger';

DELETE FROM default_permissions
 WHERE module = 'warehouses'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'stock');
UPDATE default_permissions SET module = 'stock' WHERE module = 'warehouses';

DELETE FROM default_permissions
 WHERE module = 'printer_stats'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printers');
UPDATE default_permissions SET module = 'printers' WHERE module = 'printer_stats';

DELETE FROM default_permissions
 WHERE module = 'connections'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printers');
UPDATE default_permissions SET module = 'printers' WHERE module = 'connections';

DELETE FROM default_permissions
 WHERE module = 'accounting_sync'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'finance');
UPDATE default_permissions SET module = 'finance' WHERE module = 'accounting_sync';

DELETE FROM default_permissions
 WHERE module = 'jpk_export'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'finance');
UPDATE default_permissions SET module = 'finance' WHERE module = 'jpk_export';

DELETE FROM default_permissions
 WHERE module = 'scheduler'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'schedule');
UPDATE default_permissions SET module = 'schedule' WHERE module = 'scheduler';

DELETE FROM default_permissions
 WHERE module = 'print_queue'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'schedule');
UPDATE default_permissions SET module = 'schedule' WHERE module = 'print_queue';

DELETE FROM default_permissions
 WHERE module = 'model_browser'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'models');
UPDATE default_permissions SET module = 'models' WHERE module = 'model_browser';

DELETE FROM default_permissions
 WHERE module = 'floor_plan'
   AND role IN (SELECT role FROM default_permissions WHERE module = 'printer_monitor');
UPDATE default_permissions SET module = 'printer_monitor' WHERE module = 'floor_plan';

-- In module_permissions a profile keeps one row per merged key: the one with the higher access
-- level (none < view < read < edit < full); on a tie the row already under the new key, else the
-- oldest row.
WITH key_map(old_key, new_key) AS (
    VALUES
        ('price_history', 'catalog'),
        ('documents_extended', 'documents'),
        ('movement_ledger', 'stock'),
        ('warehouses', 'stock'),
        ('printer_stats', 'printers'),
        ('connections', 'printers'),
        ('accounting_sync', 'finance'),
        ('jpk_export', 'finance'),
        ('scheduler', 'schedule'),
        ('print_queue', 'schedule'),
        ('model_browser', 'models'),
        ('floor_plan', 'printer_monitor')
),
candidates AS (
    SELECT mp.rowid AS rid,
           mp.profile_id AS profile_id,
           COALESCE(km.new_key, mp.module_key) AS target_key,
           instr('|none|view|read|edit|full|', '|' || mp.access_level || '|') AS level_rank,
           (km.old_key IS NULL) AS under_new_key
      FROM module_permissions AS mp
      LEFT JOIN key_map AS km ON km.old_key = mp.module_key
)
DELETE FROM module_permissions
 WHERE rowid IN (
    SELECT loser.rid
      FROM candidates AS loser
     WHERE EXISTS (
        SELECT 1
          FROM candidates AS winner
         WHERE winner.profile_id = loser.profile_id
           AND winner.target_key = loser.target_key
           AND winner.rid <> loser.rid
           AND (winner.level_rank > loser.level_rank
                OR (winner.level_rank = loser.level_rank
                    AND (winner.under_new_key > loser.under_new_key
                         OR (winner.under_new_key = loser.under_new_key AND winner.rid < loser.rid))))));

WITH key_map(old_key, new_key) AS (
    VALUES
        ('price_history', 'catalog'),
        ('documents_extended', 'documents'),
        ('movement_ledger', 'stock'),
        ('warehouses', 'stock'),
        ('printer_stats', 'printers'),
        ('connections', 'printers'),
        ('accounting_sync', 'finance'),
        ('jpk_export', 'finance'),
        ('scheduler', 'schedule'),
        ('print_queue', 'schedule'),
        ('model_browser', 'models'),
        ('floor_plan', 'printer_monitor')
)
UPDATE module_permissions
   SET module_key = (SELECT new_key FROM key_map WHERE old_key = module_permissions.module_key)
 WHERE module_key IN (SELECT old_key FROM key_map);
