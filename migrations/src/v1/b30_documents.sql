-- Seller data, documents with lines and numbering, quotes, payments, costs
-- and invoicing-service connections.

-- One row per account; writers insert and update on a conflict of user_id.
CREATE TABLE IF NOT EXISTS company_info (
    user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    company_name TEXT,
    owner_name TEXT,
    nip TEXT,
    regon TEXT,
    street TEXT,
    postal_code TEXT,
    city TEXT,
    country TEXT NOT NULL DEFAULT 'Polska',
    bank_name TEXT,
    bank_account TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    logo_path TEXT,
    invoice_notes TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS document_sequences (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    doc_type TEXT NOT NULL,
    prefix TEXT NOT NULL DEFAULT '',
    year INTEGER NOT NULL,
    last_number INTEGER NOT NULL DEFAULT 0,
    format_pattern TEXT NOT NULL DEFAULT '{prefix}/{number}/{year}',
    UNIQUE (user_id, doc_type, year)
);

-- doc_type is an upper-case code (FV, FK, PRO, QUOTE, PZ, WZ, RW, PW, MM, ZZ);
-- it has no CHECK list on purpose.
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    doc_type TEXT NOT NULL,
    doc_number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    issue_date TEXT NOT NULL DEFAULT (date('now')),
    sale_date TEXT,
    due_date TEXT,
    payment_method TEXT NOT NULL DEFAULT 'transfer',
    counterparty_name TEXT,
    counterparty_nip TEXT,
    counterparty_address TEXT,
    counterparty_city TEXT,
    counterparty_postal TEXT,
    total_net REAL NOT NULL DEFAULT 0,
    total_vat REAL NOT NULL DEFAULT 0,
    total_gross REAL NOT NULL DEFAULT 0,
    sale_id TEXT REFERENCES sales(id) ON DELETE SET NULL,
    order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    original_invoice_id TEXT,
    correction_reason TEXT,
    supplier_id TEXT,
    delivery_status TEXT,
    source_proforma_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    source_quote_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    failed_invoice_attempts INTEGER NOT NULL DEFAULT 0,
    ksef_number TEXT,
    ksef_status TEXT NOT NULL DEFAULT 'draft' CHECK (ksef_status IN (
        'draft', 'queued', 'sending', 'accepted', 'rejected', 'error', 'failed')),
    ksef_sent_at TEXT,
    ksef_accepted_at TEXT,
    ksef_rejection_reason TEXT,
    ksef_next_retry_at TEXT,
    ksef_retry_count INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'PLN',
    fx_rate REAL,
    fx_rate_date TEXT,
    fx_table TEXT
);
CREATE INDEX IF NOT EXISTS idx_documents_user ON documents(user_id);
CREATE INDEX IF NOT EXISTS idx_documents_type ON documents(user_id, doc_type);
CREATE INDEX IF NOT EXISTS idx_documents_source_proforma ON documents(source_proforma_id);
CREATE INDEX IF NOT EXISTS idx_documents_source_quote ON documents(source_quote_id);

CREATE TABLE IF NOT EXISTS document_items (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 1,
    description TEXT NOT NULL,
    model_id TEXT REFERENCES models(id) ON DELETE SET NULL,
    quantity REAL NOT NULL DEFAULT 1,
    unit TEXT NOT NULL DEFAULT 'szt.',
    unit_net_price REAL NOT NULL DEFAULT 0,
    vat_rate REAL NOT NULL DEFAULT 23.00,
    net_amount REAL NOT NULL DEFAULT 0,
    vat_amount REAL NOT NULL DEFAULT 0,
    gross_amount REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_document_items_doc ON document_items(document_id);

-- Cost breakdown of a QUOTE document, one row per quote.
CREATE TABLE IF NOT EXISTS quote_details (
    quote_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
    printer_name TEXT,
    filament_name TEXT,
    filament_used_g REAL NOT NULL DEFAULT 0,
    duration_minutes REAL NOT NULL DEFAULT 0,
    quantity INTEGER NOT NULL DEFAULT 1,
    filament_cost REAL NOT NULL DEFAULT 0,
    electricity_cost REAL NOT NULL DEFAULT 0,
    labor_cost REAL NOT NULL DEFAULT 0,
    depreciation_cost REAL NOT NULL DEFAULT 0,
    setup_cost REAL NOT NULL DEFAULT 0,
    extra_cost REAL NOT NULL DEFAULT 0,
    postprocessing_cost REAL NOT NULL DEFAULT 0,
    qc_cost REAL NOT NULL DEFAULT 0,
    packaging_cost REAL NOT NULL DEFAULT 0,
    total_cost REAL NOT NULL DEFAULT 0,
    unit_cost REAL NOT NULL DEFAULT 0,
    min_unit_price REAL NOT NULL DEFAULT 0,
    catalog_unit_price REAL NOT NULL DEFAULT 0,
    suggested_unit_price REAL NOT NULL DEFAULT 0,
    custom_margin_percent REAL NOT NULL DEFAULT 0,
    custom_unit_price REAL NOT NULL DEFAULT 0,
    unit_gross_price REAL NOT NULL DEFAULT 0,
    validity_days INTEGER NOT NULL DEFAULT 14,
    valid_until TEXT NOT NULL,
    terms_and_conditions TEXT
);
CREATE INDEX IF NOT EXISTS idx_quote_details_quote ON quote_details(quote_id);

CREATE TABLE IF NOT EXISTS quote_snapshots (
    id TEXT PRIMARY KEY,
    quote_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    perspective TEXT NOT NULL CHECK (perspective IN ('isometric', 'front', 'side', 'top')),
    image_data TEXT NOT NULL,
    width INTEGER NOT NULL DEFAULT 1024,
    height INTEGER NOT NULL DEFAULT 768,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_quote_snapshots_quote ON quote_snapshots(quote_id);

-- invoice_id has no declared reference: payments outlive their invoice.
-- Rows go with their account through a delete trigger on users.
CREATE TABLE IF NOT EXISTS payments (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    amount REAL NOT NULL,
    payment_method TEXT NOT NULL CHECK (payment_method IN ('bank_transfer', 'cash', 'online')),
    payment_date TEXT NOT NULL,
    registered_by TEXT NOT NULL,
    notes TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_payments_invoice ON payments(invoice_id);

CREATE TABLE IF NOT EXISTS operating_costs (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    amount REAL NOT NULL,
    description TEXT,
    cost_date TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS accounting_connections (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('wfirma', 'fakturownia', 'ifirma')),
    credentials_encrypted TEXT NOT NULL,
    status TEXT DEFAULT 'disconnected',
    last_validated_at TEXT,
    last_sync_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);

-- Exports carry no connection id; they belong to a connection by account
-- and platform.
CREATE TRIGGER IF NOT EXISTS trg_accounting_conn_delete_exports
BEFORE DELETE ON accounting_connections
FOR EACH ROW
BEGIN
    DELETE FROM accounting_exports WHERE user_id = OLD.user_id AND platform = OLD.platform;
END;

CREATE TABLE IF NOT EXISTS accounting_exports (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    platform TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    external_id TEXT,
    status TEXT DEFAULT 'pending' CHECK (status IN ('pending', 'exported', 'failed')),
    error_message TEXT,
    exported_at TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_accounting_exports_user_id ON accounting_exports(user_id);
