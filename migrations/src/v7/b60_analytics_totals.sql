-- Figures the dashboard and the analytics page show over all time or over windows whose rows
-- grow with the farm, kept beside the rows they come from so that a page reads a row per day,
-- hour, status, channel, customer or printer instead of every order, job or sale.
-- Triggers keep them in the statement of every write; the inserts below fill them in for a
-- file made by an earlier version (a restored backup too).
--
-- Orders and jobs are kept by the quarter hour of their instant, so that a page sums exactly the
-- quarters of a local day, month or period: every zone's midnight falls on a quarter hour in UTC,
-- so whatever zone the farm runs in, its calendar's bounds fall on the edges of the kept quarters.
-- A stamp is read in either stored form (and with a written offset) as the instant it names;
-- `quarter` is its UTC "YYYY-MM-DD HH:MM" rounded down to the quarter hour, and empty for a stamp
-- that is no date (counted, but in no period). Money is summed as stored; pages round it as
-- before. An amount in a
-- foreign currency without its rate is left out of the PLN sums (never added as złoty) and
-- counted apart in `unrated_n`; once it gets its rate, the update counts it in.

-- Orders and jobs by status (open orders, active prints, the queue).
CREATE TABLE IF NOT EXISTS order_status_counts (
    user_id TEXT NOT NULL,
    status TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, status)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS print_job_status_counts (
    user_id TEXT NOT NULL,
    status TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, status)
) WITHOUT ROWID;

-- Orders that are not cancelled, by creation day: how many, their PLN total, how many of them
-- that total leaves out for want of a rate, and the filament cost of the account's jobs linked
-- to them.
CREATE TABLE IF NOT EXISTS order_created_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    pln_total REAL NOT NULL,
    unrated_n INTEGER NOT NULL,
    job_filament REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
-- Orders that are not cancelled, per customer name (returning customers).
CREATE TABLE IF NOT EXISTS order_customer_counts (
    user_id TEXT NOT NULL,
    customer_name TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (user_id, customer_name)
) WITHOUT ROWID;
-- Orders by completion day: how many have a fulfilment time and those times in days.
CREATE TABLE IF NOT EXISTS order_completed_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    days REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;

-- Completed jobs by creation day (their filament cost and minutes), by finishing day and
-- printer (revenue estimated from cost, the jobs whose recorded revenue it leaves out for want
-- of a rate, cost and minutes) and per printer over all time (revenue estimated from the catalogue).
CREATE TABLE IF NOT EXISTS print_job_created_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    filament_cost REAL NOT NULL,
    minutes REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS print_job_finished_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    has_printer INTEGER NOT NULL,
    printer_id TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    unrated_n INTEGER NOT NULL,
    cost REAL NOT NULL,
    minutes REAL NOT NULL,
    PRIMARY KEY (user_id, quarter, has_printer, printer_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS printer_job_earnings (
    user_id TEXT NOT NULL,
    printer_id TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    PRIMARY KEY (user_id, printer_id)
) WITHOUT ROWID;

-- Sales by the UTC hour of their instant (the rolling 30 days) and per channel over all time.
CREATE TABLE IF NOT EXISTS sales_hour_totals (
    user_id TEXT NOT NULL,
    hour TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    margin REAL NOT NULL,
    PRIMARY KEY (user_id, hour)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sales_channel_totals (
    user_id TEXT NOT NULL,
    channel TEXT NOT NULL,
    n INTEGER NOT NULL,
    revenue REAL NOT NULL,
    cost REAL NOT NULL,
    PRIMARY KEY (user_id, channel)
) WITHOUT ROWID;

-- The completed jobs of a window of creation days, with what the top models sum, on an index
-- that holds no other job.
CREATE INDEX IF NOT EXISTS idx_print_jobs_done_created_model ON print_jobs(user_id, created_at, model_id, duration_minutes,
    filament_cost, catalog_price, quantity, actual_revenue, currency, fx_rate) WHERE status IN ('finished', 'archived');
-- The dashboard's 30 days of jobs per filament and of sales per model, read on the index alone.
CREATE INDEX IF NOT EXISTS idx_print_jobs_user_created_filament ON print_jobs(user_id, created_at, filament_id, filament_used_g);
CREATE INDEX IF NOT EXISTS idx_sales_user_sold_model_corrected ON sales(user_id, sold_at, model_id, total_price, corrections_gross);

INSERT INTO order_status_counts (user_id, status, n) SELECT user_id, status, COUNT(*) FROM orders GROUP BY 1, 2;
INSERT INTO print_job_status_counts (user_id, status, n) SELECT user_id, status, COUNT(*) FROM print_jobs GROUP BY 1, 2;
INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
SELECT o.user_id,
       COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*),
       TOTAL(CASE WHEN o.currency = 'PLN' THEN o.total_amount WHEN o.fx_rate IS NOT NULL THEN o.total_amount * o.fx_rate END),
       SUM(o.currency <> 'PLN' AND o.fx_rate IS NULL),
       TOTAL((SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND +j.user_id = o.user_id))
  FROM orders o WHERE o.status <> 'cancelled' AND typeof(o.created_at) = 'text' GROUP BY 1, 2;
INSERT INTO order_customer_counts (user_id, customer_name, n)
SELECT user_id, customer_name, COUNT(*) FROM orders WHERE status <> 'cancelled' AND TRIM(customer_name) <> '' GROUP BY 1, 2;
INSERT INTO order_completed_quarters (user_id, quarter, n, days)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*), TOTAL(julianday(completed_at) - julianday(created_at)) FROM orders
 WHERE typeof(completed_at) = 'text' AND julianday(completed_at) - julianday(created_at) IS NOT NULL GROUP BY 1, 2;
INSERT INTO print_job_created_quarters (user_id, quarter, n, filament_cost, minutes)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*), TOTAL(filament_cost), TOTAL(duration_minutes)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND typeof(created_at) = 'text' GROUP BY 1, 2;
INSERT INTO print_job_finished_quarters (user_id, quarter, has_printer, printer_id, n, revenue, unrated_n, cost, minutes)
SELECT user_id,
       COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       printer_id IS NOT NULL, COALESCE(printer_id, ''), COUNT(*),
       TOTAL(CASE WHEN actual_revenue IS NOT NULL
                  THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                  ELSE total_cost * 1.3 END),
       SUM(actual_revenue IS NOT NULL AND currency <> 'PLN' AND fx_rate IS NULL),
       TOTAL(total_cost), TOTAL(duration_minutes)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND typeof(finished_at) = 'text' GROUP BY 1, 2, 3, 4;
INSERT INTO printer_job_earnings (user_id, printer_id, n, revenue)
SELECT user_id, printer_id, COUNT(*),
       TOTAL(CASE WHEN actual_revenue IS NOT NULL
                  THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                  ELSE catalog_price * quantity END)
  FROM print_jobs WHERE status IN ('finished', 'archived') AND printer_id IS NOT NULL GROUP BY 1, 2;
INSERT INTO sales_hour_totals (user_id, hour, n, revenue, margin)
SELECT user_id, strftime('%Y-%m-%d %H', sold_at), COUNT(*), TOTAL(total_price + corrections_gross),
       TOTAL(total_price + corrections_gross - total_cost)
  FROM sales WHERE typeof(sold_at) = 'text' AND strftime('%Y-%m-%d %H', sold_at) IS NOT NULL GROUP BY 1, 2;
INSERT INTO sales_channel_totals (user_id, channel, n, revenue, cost)
SELECT user_id, COALESCE(NULLIF(TRIM(channel), ''), 'other'), COUNT(*), TOTAL(total_price + corrections_gross), TOTAL(total_cost)
  FROM sales GROUP BY 1, 2;

-- Bookkeeping tables that stay empty: a row written into one runs its trigger, which counts
-- that order, job or sale (by rowid, with its sign) into or out of every figure above as the
-- row stands at that moment, and removes the row again.
CREATE TABLE IF NOT EXISTS order_total_moves (order_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS print_job_total_moves (job_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sale_total_moves (sale_rowid INTEGER NOT NULL, sign INTEGER NOT NULL);

-- (The unary plus keeps the sum of an order's jobs on the index of linked jobs: on the
-- account's index it would read every job of the account.)
CREATE TRIGGER IF NOT EXISTS trg_order_total_moves
AFTER INSERT ON order_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO order_status_counts (user_id, status, n)
    SELECT user_id, status, NEW.sign FROM orders WHERE rowid = NEW.order_rowid
        ON CONFLICT (user_id, status) DO UPDATE SET n = n + excluded.n;
    INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
    SELECT o.user_id,
           COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign,
           NEW.sign * COALESCE(CASE WHEN o.currency = 'PLN' THEN o.total_amount WHEN o.fx_rate IS NOT NULL THEN o.total_amount * o.fx_rate END, 0),
           NEW.sign * (o.currency <> 'PLN' AND o.fx_rate IS NULL),
           NEW.sign * (SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND +j.user_id = o.user_id)
      FROM orders o WHERE o.rowid = NEW.order_rowid AND o.status <> 'cancelled' AND typeof(o.created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, pln_total = pln_total + excluded.pln_total,
           unrated_n = unrated_n + excluded.unrated_n, job_filament = job_filament + excluded.job_filament;
    INSERT INTO order_customer_counts (user_id, customer_name, n)
    SELECT user_id, customer_name, NEW.sign FROM orders
     WHERE rowid = NEW.order_rowid AND status <> 'cancelled' AND TRIM(customer_name) <> ''
        ON CONFLICT (user_id, customer_name) DO UPDATE SET n = n + excluded.n;
    INSERT INTO order_completed_quarters (user_id, quarter, n, days)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign, NEW.sign * (julianday(completed_at) - julianday(created_at)) FROM orders
     WHERE rowid = NEW.order_rowid AND typeof(completed_at) = 'text' AND julianday(completed_at) - julianday(created_at) IS NOT NULL
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, days = days + excluded.days;
    DELETE FROM order_status_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, status) IN (SELECT user_id, status FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_created_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_customer_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, customer_name) IN (SELECT user_id, customer_name FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_completed_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', completed_at) || substr('00153045', CAST(strftime('%M', completed_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM orders WHERE rowid = NEW.order_rowid);
    DELETE FROM order_total_moves WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER IF NOT EXISTS trg_print_job_total_moves
AFTER INSERT ON print_job_total_moves
FOR EACH ROW
BEGIN
    INSERT INTO print_job_status_counts (user_id, status, n)
    SELECT user_id, status, NEW.sign FROM print_jobs WHERE rowid = NEW.job_rowid
        ON CONFLICT (user_id, status) DO UPDATE SET n = n + excluded.n;
    INSERT INTO print_job_created_quarters (user_id, quarter, n, filament_cost, minutes)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           NEW.sign, NEW.sign * (filament_cost), NEW.sign * (duration_minutes)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND typeof(created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET n = n + excluded.n, filament_cost = filament_cost + excluded.filament_cost,
           minutes = minutes + excluded.minutes;
    INSERT INTO print_job_finished_quarters (user_id, quarter, has_printer, printer_id, n, revenue, unrated_n, cost, minutes)
    SELECT user_id,
           COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           printer_id IS NOT NULL, COALESCE(printer_id, ''), NEW.sign,
           NEW.sign * COALESCE(CASE WHEN actual_revenue IS NOT NULL
                                 THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                                 ELSE total_cost * 1.3 END, 0),
           NEW.sign * (actual_revenue IS NOT NULL AND currency <> 'PLN' AND fx_rate IS NULL),
           NEW.sign * (total_cost), NEW.sign * (duration_minutes)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND typeof(finished_at) = 'text'
        ON CONFLICT (user_id, quarter, has_printer, printer_id) DO UPDATE SET n = n + excluded.n,
           revenue = revenue + excluded.revenue, unrated_n = unrated_n + excluded.unrated_n, cost = cost + excluded.cost,
           minutes = minutes + excluded.minutes;
    INSERT INTO printer_job_earnings (user_id, printer_id, n, revenue)
    SELECT user_id, printer_id, NEW.sign,
           NEW.sign * COALESCE(CASE WHEN actual_revenue IS NOT NULL
                                 THEN CASE WHEN currency = 'PLN' THEN actual_revenue WHEN fx_rate IS NOT NULL THEN actual_revenue * fx_rate END
                                 ELSE catalog_price * quantity END, 0)
      FROM print_jobs WHERE rowid = NEW.job_rowid AND status IN ('finished', 'archived') AND printer_id IS NOT NULL
        ON CONFLICT (user_id, printer_id) DO UPDATE SET n = n + excluded.n, revenue = revenue + excluded.revenue;
    -- The job's filament cost in the quarter of the order it belongs to (when that order counts).
    INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
    SELECT o.user_id,
           COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
           0, 0, 0, NEW.sign * (j.filament_cost)
      FROM print_jobs j JOIN orders o ON o.id = j.order_id AND +o.user_id = j.user_id
     WHERE j.rowid = NEW.job_rowid AND o.status <> 'cancelled' AND typeof(o.created_at) = 'text'
        ON CONFLICT (user_id, quarter) DO UPDATE SET job_filament = job_filament + excluded.job_filament;
    DELETE FROM print_job_status_counts WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, status) IN (SELECT user_id, status FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_created_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', created_at) || substr('00153045', CAST(strftime('%M', created_at) AS INTEGER) / 15 * 2 + 1, 2), '')
             FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_finished_quarters WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, quarter, has_printer, printer_id) IN (
           SELECT user_id,
                  COALESCE(strftime('%Y-%m-%d %H:', finished_at) || substr('00153045', CAST(strftime('%M', finished_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
                  printer_id IS NOT NULL, COALESCE(printer_id, '')
             FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM printer_job_earnings WHERE NEW.sign < 0 AND n <= 0
       AND (user_id, printer_id) IN (SELECT user_id, printer_id FROM print_jobs WHERE rowid = NEW.job_rowid);
    DELETE FROM print_job_total_moves WHERE rowid = NEW.rowid;
END;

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

-- A row is counted out before it changes or goes (while it still reads as it was) and counted
-- in after it came or changed.
CREATE TRIGGER IF NOT EXISTS trg_orders_totals_insert
AFTER INSERT ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_leave
BEFORE UPDATE OF id, user_id, status, created_at, completed_at, total_amount, currency, fx_rate, customer_name ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_update
AFTER UPDATE OF id, user_id, status, created_at, completed_at, total_amount, currency, fx_rate, customer_name ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_orders_totals_delete
BEFORE DELETE ON orders
FOR EACH ROW
BEGIN
    INSERT INTO order_total_moves (order_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_insert
AFTER INSERT ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_leave
BEFORE UPDATE OF user_id, status, created_at, finished_at, printer_id, order_id, filament_cost, duration_minutes,
                 actual_revenue, catalog_price, quantity, total_cost, currency, fx_rate ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_update
AFTER UPDATE OF user_id, status, created_at, finished_at, printer_id, order_id, filament_cost, duration_minutes,
                actual_revenue, catalog_price, quantity, total_cost, currency, fx_rate ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (NEW.rowid, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_print_jobs_totals_delete
BEFORE DELETE ON print_jobs
FOR EACH ROW
BEGIN
    INSERT INTO print_job_total_moves (job_rowid, sign) VALUES (OLD.rowid, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_insert
AFTER INSERT ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (NEW.rowid, 1);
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

CREATE TRIGGER IF NOT EXISTS trg_sales_totals_delete
BEFORE DELETE ON sales
FOR EACH ROW
BEGIN
    INSERT INTO sale_total_moves (sale_rowid, sign) VALUES (OLD.rowid, -1);
END;

-- An account's kept totals go with it, whatever its rows' own triggers left behind.
CREATE TRIGGER IF NOT EXISTS trg_user_delete_analytics_totals
AFTER DELETE ON users
FOR EACH ROW
BEGIN
    DELETE FROM order_status_counts WHERE user_id = OLD.id;
    DELETE FROM print_job_status_counts WHERE user_id = OLD.id;
    DELETE FROM order_created_quarters WHERE user_id = OLD.id;
    DELETE FROM order_customer_counts WHERE user_id = OLD.id;
    DELETE FROM order_completed_quarters WHERE user_id = OLD.id;
    DELETE FROM print_job_created_quarters WHERE user_id = OLD.id;
    DELETE FROM print_job_finished_quarters WHERE user_id = OLD.id;
    DELETE FROM printer_job_earnings WHERE user_id = OLD.id;
    DELETE FROM sales_hour_totals WHERE user_id = OLD.id;
    DELETE FROM sales_channel_totals WHERE user_id = OLD.id;
END;
