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
