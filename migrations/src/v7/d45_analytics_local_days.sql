-- The kept order and job totals by the quarter hour of their instant instead of by UTC date, so
-- that a page sums exactly the quarters of a local day, month or period: every zone's midnight
-- falls on a quarter hour in UTC, so whatever zone the farm runs in, its calendar's bounds fall
-- on the edges of the kept quarters. A stamp is read in either stored form (and with a written
-- offset) as the instant it names; `quarter` is its UTC "YYYY-MM-DD HH:MM" rounded down to the
-- quarter hour, and empty for a stamp that is no date (counted, but in no period).
-- The tables by UTC day go, and with them the triggers that wrote them; the counts by status,
-- customer and printer are written as before.

DROP TRIGGER IF EXISTS trg_order_total_moves;
DROP TRIGGER IF EXISTS trg_print_job_total_moves;
DROP TRIGGER IF EXISTS trg_user_delete_analytics_totals;
DROP TABLE IF EXISTS order_day_totals;
DROP TABLE IF EXISTS order_completion_days;
DROP TABLE IF EXISTS print_job_day_totals;
DROP TABLE IF EXISTS print_job_finish_totals;

-- Orders that are not cancelled, by the quarter of their creation: how many, their PLN total,
-- how many of them that total leaves out for want of a rate, and the filament cost of the
-- account's jobs linked to them.
CREATE TABLE IF NOT EXISTS order_created_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    pln_total REAL NOT NULL,
    unrated_n INTEGER NOT NULL,
    job_filament REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
-- Orders by the quarter of their completion: how many have a fulfilment time and those times in days.
CREATE TABLE IF NOT EXISTS order_completed_quarters (
    user_id TEXT NOT NULL,
    quarter TEXT NOT NULL,
    n INTEGER NOT NULL,
    days REAL NOT NULL,
    PRIMARY KEY (user_id, quarter)
) WITHOUT ROWID;
-- Completed jobs by the quarter of their creation (filament cost and minutes) and by the quarter
-- they finished in and printer (revenue estimated from cost, the jobs whose recorded revenue it
-- leaves out for want of a rate, cost and minutes).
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

INSERT INTO order_created_quarters (user_id, quarter, n, pln_total, unrated_n, job_filament)
SELECT o.user_id,
       COALESCE(strftime('%Y-%m-%d %H:', o.created_at) || substr('00153045', CAST(strftime('%M', o.created_at) AS INTEGER) / 15 * 2 + 1, 2), ''),
       COUNT(*),
       TOTAL(CASE WHEN o.currency = 'PLN' THEN o.total_amount WHEN o.fx_rate IS NOT NULL THEN o.total_amount * o.fx_rate END),
       SUM(o.currency <> 'PLN' AND o.fx_rate IS NULL),
       TOTAL((SELECT TOTAL(j.filament_cost) FROM print_jobs j WHERE j.order_id = o.id AND +j.user_id = o.user_id))
  FROM orders o WHERE o.status <> 'cancelled' AND typeof(o.created_at) = 'text' GROUP BY 1, 2;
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
