-- Tax markings of documents, tax export files, and composite indexes for
-- the document lists.

ALTER TABLE documents ADD COLUMN gtu_codes TEXT;
ALTER TABLE documents ADD COLUMN mpp_required INTEGER NOT NULL DEFAULT 0;

CREATE INDEX IF NOT EXISTS idx_documents_user_id_created_at ON documents(user_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_documents_supplier_id_created_at ON documents(supplier_id, created_at DESC);

-- Tax files stay when their account is deleted.
CREATE TABLE IF NOT EXISTS jpk_exports (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    export_type TEXT NOT NULL CHECK (export_type IN ('JPK_V7M', 'JPK_V7K', 'JPK_FA')),
    period_year INTEGER NOT NULL,
    period_month INTEGER NOT NULL,
    is_correction INTEGER NOT NULL DEFAULT 0,
    correction_number INTEGER NOT NULL DEFAULT 0,
    document_count INTEGER NOT NULL DEFAULT 0,
    total_output_vat REAL NOT NULL DEFAULT 0,
    total_input_vat REAL NOT NULL DEFAULT 0,
    vat_due REAL NOT NULL DEFAULT 0,
    file_path TEXT,
    status TEXT NOT NULL DEFAULT 'generated' CHECK (status IN ('generated', 'validated', 'sent', 'accepted', 'rejected')),
    validation_errors TEXT,
    generated_at TEXT NOT NULL DEFAULT (datetime('now')),
    sent_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_jpk_exports_user_period ON jpk_exports(user_id, period_year DESC, period_month DESC);
CREATE INDEX IF NOT EXISTS idx_jpk_exports_status ON jpk_exports(status);
