-- Trigram indexes of the texts the pages search in the tables that grow with the farm: a word
-- that occurs in few rows is found without folding every row of the account. They hold the texts
-- as stored (case_sensitive 1); trigram_query() asks for every spelling whose lowering holds the
-- word, and the search's own test on the row still decides. Contentless and without positions:
-- only which rows hold a trigram is kept, the rows themselves stay in their tables. The triggers
-- remove a row's old texts and add its new ones in the statement that writes it.
CREATE VIRTUAL TABLE IF NOT EXISTS orders_text USING fts5(
    customer_name, order_number, customer_contact,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
SELECT rowid, customer_name, order_number, customer_contact FROM orders;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_insert
AFTER INSERT ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
    VALUES (NEW.rowid, NEW.customer_name, NEW.order_number, NEW.customer_contact);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_update
AFTER UPDATE OF customer_name, order_number, customer_contact ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (orders_text, rowid, customer_name, order_number, customer_contact)
    VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.order_number, OLD.customer_contact);
    INSERT INTO orders_text (rowid, customer_name, order_number, customer_contact)
    VALUES (NEW.rowid, NEW.customer_name, NEW.order_number, NEW.customer_contact);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_text_delete
AFTER DELETE ON orders
FOR EACH ROW
BEGIN
    INSERT INTO orders_text (orders_text, rowid, customer_name, order_number, customer_contact)
    VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.order_number, OLD.customer_contact);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS sales_text USING fts5(
    customer_name, channel,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO sales_text (rowid, customer_name, channel) SELECT rowid, customer_name, channel FROM sales;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_insert
AFTER INSERT ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (rowid, customer_name, channel) VALUES (NEW.rowid, NEW.customer_name, NEW.channel);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_update
AFTER UPDATE OF customer_name, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (sales_text, rowid, customer_name, channel) VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.channel);
    INSERT INTO sales_text (rowid, customer_name, channel) VALUES (NEW.rowid, NEW.customer_name, NEW.channel);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_text_delete
AFTER DELETE ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sales_text (sales_text, rowid, customer_name, channel) VALUES ('delete', OLD.rowid, OLD.customer_name, OLD.channel);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS shipping_labels_text USING fts5(
    tracking_number,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO shipping_labels_text (rowid, tracking_number) SELECT rowid, tracking_number FROM shipping_labels;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_insert
AFTER INSERT ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (rowid, tracking_number) VALUES (NEW.rowid, NEW.tracking_number);
END;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_update
AFTER UPDATE OF tracking_number ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (shipping_labels_text, rowid, tracking_number) VALUES ('delete', OLD.rowid, OLD.tracking_number);
    INSERT INTO shipping_labels_text (rowid, tracking_number) VALUES (NEW.rowid, NEW.tracking_number);
END;

CREATE TRIGGER IF NOT EXISTS trg_shipping_labels_text_delete
AFTER DELETE ON shipping_labels
FOR EACH ROW
BEGIN
    INSERT INTO shipping_labels_text (shipping_labels_text, rowid, tracking_number) VALUES ('delete', OLD.rowid, OLD.tracking_number);
END;

CREATE VIRTUAL TABLE IF NOT EXISTS contacts_text USING fts5(
    company_name, contact_name, email, city, tags,
    tokenize = 'trigram case_sensitive 1', content = '', detail = none, columnsize = 0);
INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
SELECT rowid, company_name, contact_name, email, city, tags FROM contacts;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_insert
AFTER INSERT ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
    VALUES (NEW.rowid, NEW.company_name, NEW.contact_name, NEW.email, NEW.city, NEW.tags);
END;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_update
AFTER UPDATE OF company_name, contact_name, email, city, tags ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (contacts_text, rowid, company_name, contact_name, email, city, tags)
    VALUES ('delete', OLD.rowid, OLD.company_name, OLD.contact_name, OLD.email, OLD.city, OLD.tags);
    INSERT INTO contacts_text (rowid, company_name, contact_name, email, city, tags)
    VALUES (NEW.rowid, NEW.company_name, NEW.contact_name, NEW.email, NEW.city, NEW.tags);
END;

CREATE TRIGGER IF NOT EXISTS trg_contacts_text_delete
AFTER DELETE ON contacts
FOR EACH ROW
BEGIN
    INSERT INTO contacts_text (contacts_text, rowid, company_name, contact_name, email, city, tags)
    VALUES ('delete', OLD.rowid, OLD.company_name, OLD.contact_name, OLD.email, OLD.city, OLD.tags);
END;
