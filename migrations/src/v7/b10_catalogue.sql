-- The models page reads the library a page at a time by name, and the
-- filaments page newest first: both in index order instead of sorting all.
CREATE INDEX IF NOT EXISTS idx_models_user_name ON models(user_id, name COLLATE NOCASE, id);
CREATE INDEX IF NOT EXISTS idx_filaments_user_created_instant ON filaments(user_id, julianday(created_at) DESC);


-- A weighing keeps the weight the spool was weighed from: the oldest weighing
-- of a filament has no older one to take it from.
ALTER TABLE weight_measurements ADD COLUMN weight_before_g REAL;
