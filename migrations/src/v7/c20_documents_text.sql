
-- The documents' numbers and counterparties in a trigram index, as the other searched
-- tables have theirs (see above): the payment dialog's invoice search finds a number or a
-- customer among a million documents without folding each one.
CREATE VIRTUAL TABLE IF NOT EXISTS documents_text USING fts5(
    doc_number, counterparty_name,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO documents_text (rowid, doc_number, counterparty_name) SELECT rowid, doc_number, counterparty_name FROM documents;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_insert
AFTER INSERT ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (rowid, doc_number, counterparty_name) VALUES (NEW.rowid, NEW.doc_number, NEW.counterparty_name);
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_update
AFTER UPDATE OF doc_number, counterparty_name ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (documents_text, rowid, doc_number, counterparty_name)
    VALUES ('delete', OLD.rowid, OLD.doc_number, OLD.counterparty_name);
    INSERT INTO documents_text (rowid, doc_number, counterparty_name) VALUES (NEW.rowid, NEW.doc_number, NEW.counterparty_name);
END;

CREATE TRIGGER IF NOT EXISTS trg_documents_text_delete
AFTER DELETE ON documents
FOR EACH ROW
BEGIN
    INSERT INTO documents_text (documents_text, rowid, doc_number, counterparty_name)
    VALUES ('delete', OLD.rowid, OLD.doc_number, OLD.counterparty_name);
END;
