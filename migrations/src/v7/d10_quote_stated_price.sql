-- A quote's tiers are alternatives the customer takes one of: the quote totals what its first
-- tier does. Quotes written earlier totalled all their tiers.
UPDATE documents
   SET total_net = (SELECT i.net_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1),
       total_vat = (SELECT i.vat_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1),
       total_gross = (SELECT i.gross_amount FROM document_items i WHERE i.document_id = documents.id ORDER BY i.position, i.rowid LIMIT 1)
 WHERE doc_type = 'QUOTE' AND (SELECT COUNT(*) FROM document_items i WHERE i.document_id = documents.id) > 1;

-- The gross a quote states is that of the price it states (its chosen margin's, at the quote's
-- 23 %), halves rounded up on the decimal value as the application rounds money.
UPDATE quote_details
   SET unit_gross_price = round(custom_unit_price + round(custom_unit_price * 23 / 100.0 + 0.0000001, 2) + 0.0000001, 2)
 WHERE typeof(custom_unit_price) IN ('integer', 'real') AND custom_unit_price >= 0;
