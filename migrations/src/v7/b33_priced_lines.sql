-- A line priced gross (a sale at a gross price) keeps the gross price of one unit: a correction
-- recomputes the line by the rule it was priced by, and the print shows the price it was sold at.
-- NULL for a line priced net.
ALTER TABLE document_items ADD COLUMN unit_gross_price REAL;
-- The release notes and invoices a sale from stock issued before were priced at the sale's gross
-- price: their one line of the sold model carries the sale's quantity and, to the grosz, its total.
UPDATE document_items SET unit_gross_price = (SELECT s.unit_price FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE d.id = document_items.document_id)
 WHERE unit_gross_price IS NULL AND EXISTS (SELECT 1 FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE d.id = document_items.document_id AND d.doc_type IN ('FV', 'WZ') AND document_items.model_id IS s.model_id
          AND document_items.quantity = s.quantity AND round(document_items.gross_amount, 2) = round(s.quantity * s.unit_price, 2)
          AND (SELECT COUNT(*) FROM document_items o WHERE o.document_id = d.id) = 1);

-- What the counted corrections of a sale's invoices change of its revenue, in the sale's currency:
-- the sales register shows the sale as corrected. Follows the invoices' own corrections figure.
ALTER TABLE sales ADD COLUMN corrections_gross REAL NOT NULL DEFAULT 0;
UPDATE sales SET corrections_gross = COALESCE((SELECT round(SUM(d.corrections_gross), 2) FROM documents d
        WHERE d.sale_id = sales.id AND d.user_id = sales.user_id AND d.doc_type = 'FV'), 0)
 WHERE id IN (SELECT sale_id FROM documents WHERE doc_type = 'FV' AND sale_id IS NOT NULL AND corrections_gross <> 0);
-- A contact's revenue counts its sales as corrected, the corrections stored before included; a
-- foreign invoice without a rate adds nothing.
UPDATE contacts SET total_revenue = round(total_revenue + COALESCE((SELECT SUM(d.corrections_gross
          * CASE WHEN upper(COALESCE(NULLIF(trim(d.currency), ''), 'PLN')) = 'PLN' THEN 1 ELSE COALESCE(d.fx_rate, 0) END)
        FROM documents d JOIN sales s ON s.id = d.sale_id AND s.user_id = d.user_id
        WHERE s.contact_id = contacts.id AND s.user_id = contacts.user_id AND d.doc_type = 'FV'), 0), 2)
 WHERE id IN (SELECT s.contact_id FROM sales s JOIN documents d ON d.sale_id = s.id AND d.user_id = s.user_id
        WHERE d.doc_type = 'FV' AND d.corrections_gross <> 0);

CREATE TRIGGER IF NOT EXISTS trg_documents_sale_corrections
AFTER UPDATE OF corrections_gross ON documents
FOR EACH ROW WHEN NEW.doc_type = 'FV' AND NEW.sale_id IS NOT NULL AND OLD.corrections_gross IS NOT NEW.corrections_gross
BEGIN
    UPDATE sales SET corrections_gross = COALESCE((SELECT round(SUM(d.corrections_gross), 2) FROM documents d
            WHERE d.sale_id = sales.id AND d.user_id = sales.user_id AND d.doc_type = 'FV'), 0)
     WHERE id = NEW.sale_id AND user_id = NEW.user_id;
    UPDATE contacts SET total_revenue = round(total_revenue + (NEW.corrections_gross - OLD.corrections_gross)
            * CASE WHEN upper(COALESCE(NULLIF(trim(NEW.currency), ''), 'PLN')) = 'PLN' THEN 1 ELSE COALESCE(NEW.fx_rate, 0) END, 2),
           updated_at = datetime('now')
     WHERE id = (SELECT s.contact_id FROM sales s WHERE s.id = NEW.sale_id AND s.user_id = NEW.user_id) AND user_id = NEW.user_id;
END;
