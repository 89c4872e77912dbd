-- Foreign-currency documents still without their exchange rate (issued while the rate tables were
-- out of reach): the documents page marks them, the finance figures name them apart from their PLN
-- sums, and the rate refresh looks for them to give them their rate. Few rows, read by account.
CREATE INDEX IF NOT EXISTS idx_documents_without_rate ON documents(user_id, issue_date, id) WHERE currency <> 'PLN' AND fx_rate IS NULL;
