-- A list sorted by a text column reads its rows along an index in that column's collation, one
-- per interface language, newest first within equal texts: a page without a sort of every row.
-- Any connection that writes these tables needs the collations (the host registers them; tools
-- load the same ones as an extension).
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_pl ON contacts(user_id, company_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_en ON contacts(user_id, company_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_company_name_de ON contacts(user_id, company_name COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_pl ON contacts(user_id, contact_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_en ON contacts(user_id, contact_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_contact_name_de ON contacts(user_id, contact_name COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_pl ON contacts(user_id, email COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_en ON contacts(user_id, email COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_email_de ON contacts(user_id, email COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_pl ON contacts(user_id, phone COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_en ON contacts(user_id, phone COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_phone_de ON contacts(user_id, phone COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_pl ON contacts(user_id, city COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_en ON contacts(user_id, city COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_contacts_user_city_de ON contacts(user_id, city COLLATE language_de, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_pl ON orders(user_id, customer_name COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_en ON orders(user_id, customer_name COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_customer_de ON orders(user_id, customer_name COLLATE language_de, julianday(created_at) DESC);
-- The shipping list's number: the order's own, else the start of its id.
CREATE INDEX IF NOT EXISTS idx_orders_user_number_pl ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_pl, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_number_en ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_en, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_orders_user_number_de ON orders(user_id, COALESCE(NULLIF(order_number, ''), substr(id, 1, 8)) COLLATE language_de, julianday(created_at) DESC);
-- Print jobs by model or printer name: the account's few models and printers in the name's
-- order, each one's jobs newest first.
CREATE INDEX IF NOT EXISTS idx_models_user_name_pl ON models(user_id, name COLLATE language_pl);
CREATE INDEX IF NOT EXISTS idx_models_user_name_en ON models(user_id, name COLLATE language_en);
CREATE INDEX IF NOT EXISTS idx_models_user_name_de ON models(user_id, name COLLATE language_de);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_pl ON printers(user_id, name COLLATE language_pl);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_en ON printers(user_id, name COLLATE language_en);
CREATE INDEX IF NOT EXISTS idx_printers_user_name_de ON printers(user_id, name COLLATE language_de);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_model_instant ON print_jobs(user_id, model_id, julianday(created_at) DESC);
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_printer_instant ON print_jobs(user_id, printer_id, julianday(created_at) DESC);
