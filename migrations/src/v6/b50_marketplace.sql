-- Indexes for the deletes and joins on marketplace and shipping references.

CREATE INDEX IF NOT EXISTS idx_marketplace_listings_account_id ON marketplace_listings(account_id);
CREATE INDEX IF NOT EXISTS idx_model_category_mappings_model_id ON model_category_mappings(model_id);
CREATE INDEX IF NOT EXISTS idx_ai_descriptions_user_id ON ai_descriptions(user_id);
CREATE INDEX IF NOT EXISTS idx_allegro_offers_model_id ON allegro_offers(model_id);
-- Deleted with their model by a trigger on models.
CREATE INDEX IF NOT EXISTS idx_sku_mappings_model_id ON sku_mappings(model_id);
-- Deleted with their account by a trigger on users.
CREATE INDEX IF NOT EXISTS idx_marketplace_connections_user_id ON marketplace_connections(user_id);
CREATE INDEX IF NOT EXISTS idx_shipping_labels_user_id ON shipping_labels(user_id);
