-- Corrections (FK) are their differences: a correction keeps its lines as they stand after it,
-- and its totals are what it changes, those lines less the state it corrects (the newest earlier
-- counted correction of the same invoice, else the invoice). Corrections stored before held the
-- corrected state in their totals: they are turned into their differences here, and marked
-- changed so that the next export to an invoicing service sends the mended figures.
CREATE TEMP TABLE correction_bases AS
SELECT fk.id, b.total_net AS net, b.total_vat AS vat, b.total_gross AS gross
  FROM documents fk
  JOIN documents b ON b.id = COALESCE((SELECT p.id FROM documents p
        WHERE p.doc_type = 'FK' AND p.user_id = fk.user_id AND p.original_invoice_id = fk.original_invoice_id AND p.id <> fk.id
          AND p.status NOT IN ('draft', 'cancelled', 'received')
          AND (p.created_at < fk.created_at OR (p.created_at = fk.created_at AND p.rowid < fk.rowid))
        ORDER BY p.created_at DESC, p.rowid DESC LIMIT 1), fk.original_invoice_id)
 WHERE fk.doc_type = 'FK' AND b.user_id = fk.user_id;
UPDATE documents SET total_net = round(total_net - (SELECT c.net FROM correction_bases c WHERE c.id = documents.id), 2),
       total_vat = round(total_vat - (SELECT c.vat FROM correction_bases c WHERE c.id = documents.id), 2),
       total_gross = round(total_gross - (SELECT c.gross FROM correction_bases c WHERE c.id = documents.id), 2),
       updated_at = datetime('now')
 WHERE id IN (SELECT id FROM correction_bases);
DROP TABLE correction_bases;

-- An invoice's corrections, found from the invoice.
CREATE INDEX IF NOT EXISTS idx_documents_original_invoice ON documents(original_invoice_id, user_id) WHERE original_invoice_id IS NOT NULL;

-- What the counted corrections of each invoice change of its gross amount: the invoice is owed
-- its gross plus this. Kept by the triggers below in the statement of every write of a correction.
ALTER TABLE documents ADD COLUMN corrections_gross REAL NOT NULL DEFAULT 0;
UPDATE documents SET corrections_gross = COALESCE((SELECT round(SUM(k.total_gross), 2) FROM documents k WHERE k.original_invoice_id = documents.id
        AND k.user_id = documents.user_id AND k.doc_type = 'FK' AND k.status NOT IN ('draft', 'cancelled', 'received')), 0)
 WHERE id IN (SELECT original_invoice_id FROM documents WHERE doc_type = 'FK');

-- A view that holds no rows: a document id written into it sets that document's corrections anew.
CREATE VIEW IF NOT EXISTS document_corrections_refresh AS SELECT NULL AS document_id WHERE 0;

CREATE TRIGGER IF NOT EXISTS trg_document_corrections_refresh
INSTEAD OF INSERT ON document_corrections_refresh
FOR EACH ROW
BEGIN
    UPDATE documents SET corrections_gross = COALESCE((SELECT round(SUM(k.total_gross), 2) FROM documents k WHERE k.original_invoice_id = documents.id
            AND k.user_id = documents.user_id AND k.doc_type = 'FK' AND k.status NOT IN ('draft', 'cancelled', 'received')), 0)
     WHERE id = NEW.document_id;
END;

-- A correction written, changed or removed sets its invoice's corrections anew; so does an invoice
-- that comes after its corrections (a restored or imported one) or whose id or account changed.
CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_insert
AFTER INSERT ON documents
FOR EACH ROW
BEGIN
    INSERT INTO document_corrections_refresh (document_id)
    SELECT NEW.original_invoice_id WHERE NEW.doc_type = 'FK' AND NEW.original_invoice_id IS NOT NULL
    UNION SELECT NEW.id WHERE EXISTS (SELECT 1 FROM documents k WHERE k.original_invoice_id = NEW.id AND k.doc_type = 'FK');
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_update
AFTER UPDATE OF id, user_id, doc_type, status, total_gross, original_invoice_id ON documents
FOR EACH ROW WHEN OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id OR ((OLD.doc_type = 'FK' OR NEW.doc_type = 'FK')
    AND (OLD.doc_type IS NOT NEW.doc_type OR OLD.status IS NOT NEW.status OR OLD.total_gross IS NOT NEW.total_gross
      OR OLD.original_invoice_id IS NOT NEW.original_invoice_id))
BEGIN
    INSERT INTO document_corrections_refresh (document_id)
    SELECT OLD.original_invoice_id WHERE OLD.doc_type = 'FK' AND OLD.original_invoice_id IS NOT NULL
    UNION SELECT NEW.original_invoice_id WHERE NEW.doc_type = 'FK' AND NEW.original_invoice_id IS NOT NULL
    UNION SELECT NEW.id WHERE OLD.id IS NOT NEW.id OR OLD.user_id IS NOT NEW.user_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_corrections_delete
AFTER DELETE ON documents
FOR EACH ROW WHEN OLD.doc_type = 'FK' AND OLD.original_invoice_id IS NOT NULL
BEGIN
    INSERT INTO document_corrections_refresh (document_id) VALUES (OLD.original_invoice_id);
END;
