-- The analytics cache gains a period column and clearer value names. Rebuilt: rows of the first
-- form are kept under the period 'legacy'.

DROP TRIGGER IF EXISTS trg_user_delete_analytics_cache;

CREATE TABLE IF NOT EXISTS analytics_cache_rebuild (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    metric_key TEXT NOT NULL,
    metric_value REAL NOT NULL DEFAULT 0,
    period TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    computed_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, metric_key, period, period_start)
);

INSERT INTO analytics_cache_rebuild
    (id, user_id, metric_key, metric_value, period, period_start, period_end, computed_at)
SELECT id,
       user_id,
       metric,
       COALESCE(value, 0),
       'legacy',
       period_start,
       COALESCE(period_end, period_start),
       COALESCE(NULLIF(computed_at, ''), datetime('now'))
  FROM analytics_cache;

DROP TABLE analytics_cache;

ALTER TABLE analytics_cache_rebuild RENAME TO analytics_cache;

CREATE UNIQUE INDEX IF NOT EXISTS idx_analytics_cache_user_metric_period ON analytics_cache(user_id, metric_key, period, period_start);
CREATE INDEX IF NOT EXISTS idx_analytics_cache_user_metric ON analytics_cache(user_id, metric_key, period_start DESC);
CREATE INDEX IF NOT EXISTS idx_analytics_cache_period ON analytics_cache(period, period_start);

CREATE TRIGGER IF NOT EXISTS trg_user_delete_analytics_cache
BEFORE DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM analytics_cache WHERE user_id = OLD.id;
END;
