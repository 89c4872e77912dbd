-- A sale whose invoice is corrected counts in the kept sales totals as corrected, as the sales
-- register shows it: its revenue and margin take its corrections' gross (`corrections_gross`,
-- kept on the sale from its invoice), and a correction made after the sale was counted moves
-- its totals with it.

DROP TRIGGER IF EXISTS trg_sale_total_moves;
DROP TRIGGER IF EXISTS trg_sales_totals_leave;
DROP TRIGGER IF EXISTS trg_sales_totals_update;

DELETE FROM sales_hour_totals;
DELETE FROM sales_channel_totals;
INSERT INTO sales_hour_totals (user_id, hour, n, revenue, margin)
SELECT user_id, strftime('%Y-%m-%d %H', sold_at), COUNT(*), TOTAL(total_price + corrections_gross),
       TOTAL(total_price + corrections_gross - total_cost)
  FROM sales WHERE typeof(sold_at) = 'text' AND strftime('%Y-%m-%d %H', sold_at) IS NOT NULL GROUP BY 1, 2;
INSERT INTO sales_channel_totals (user_id, channel, n, revenue, cost)
SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other'), COUNT(*), TOTAL(total_price + corrections_gross), TOTAL(total_cost)
  FROM sales GROUP BY 1, 2;

CREATE TRIGGER IF NOT EXISTS trg_sale_total_moves
AFTER INSERT ON sale_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO sales_hour_totals (user_id, hour, n, revenue, margin)
    SELECT user_id, strftime('%Y-%m-%d %H', sold_at), NEW.sign, NEW.sign * (total_price + corrections_gross),
           NEW.sign * (total_price + corrections_gross - total_cost)
      FROM sales WHERE rowid = NEW.sale_rowid AND typeof(sold_at) = 'text' AND strftime('%Y-%m-%d %H', sold_at) IS NOT NULL
        ON CONFLICT (user_id, hour) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue, margin = margin + excluded.margin;
    INSERT INTO sales_channel_totals (user_id, channel, n, revenue, cost)
    SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other'), NEW.sign, NEW.sign * (total_price + corrections_gross), NEW.sign * (total_cost)
      FROM sales WHERE rowid = NEW.sale_rowid
        ON CONFLICT (user_id, channel) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue, cost = cost + excluded.cost;
    DELETE FROM sales_hour_totals WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, hour) IN (SELECT user_id, strftime('%Y-%m-%d %H', sold_at) FROM sales WHERE rowid = NEW.sale_rowid);
    DELETE FROM sales_channel_totals WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, channel) IN (SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other') FROM sales WHERE rowid = NEW.sale_rowid);
    DELETE FROM sale_total_moves WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_leave
BEFORE UPDATE OF user_id, sold_at, total_price, total_cost, corrections_gross, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_update
AFTER UPDATE OF user_id, sold_at, total_price, total_cost, corrections_gross, channel ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (NEW.rowid, 1);
END;

-- The dashboard's 30 days of sales per model, with their corrections, read on the index alone.
DROP INDEX IF EXISTS idx_sales_user_sold_model;
CREATE INDEX IF NOT EXISTS idx_sales_user_sold_model_corrected ON sales(user_id, sold_at, model_id, total_price, corrections_gross);
