-- The order form's contact picker shows the account's first contacts by display name (the
-- form's expression, without regard to case): along this index it reads only those it shows.
CREATE INDEX IF NOT EXISTS idx_contacts_user_display_name ON contacts(user_id,
    COALESCE(NULLIF(TRIM(company_name), ''), NULLIF(TRIM(contact_name), ''), '') COLLATE NOCASE);
-- The contacts list sorted by tier walks the account's kept scores in order.
CREATE INDEX IF NOT EXISTS idx_customer_scores_user_score ON customer_scores(user_id, score);
