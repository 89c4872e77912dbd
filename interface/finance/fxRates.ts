// The local cache of the central bank's rate tables and every rate question
// asked of it. Stored rates are only ever added (insert-or-ignore), so a
// refresh never changes a rate a document already took.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type Row, type TransactionStatement } from "../shell/data/db";
import { roundMoney } from "../shell/money";
import { lastBusinessDayBefore, parseIsoDate } from "./businessDays";
import { isSupportedCurrency, plnRate, type FxRate, type FxTable } from "./currencies";
import { fxClock } from "./fxClock";
import { fetchTableA, fetchTableC, nbpBaseUrl, NbpError, type NbpTable } from "./nbpClient";

const DAY_MS = 86_400_000;
// Table A is looked for on at most this many days, the asked one included.
const TABLE_SEARCH_DAYS = 7;

const RATE_COLUMNS = "table_code, currency_code, rate_date, rate_mid, rate_bid, rate_ask";

/** The stored rate of the table with the newest date not after `date`; PLN is 1 without a read. */
export async function getRateOnOrBefore(currency: string, date: string, table: FxTable = "A"): Promise<FxRate | null> {
  if (currency === "PLN") return plnRate(date, table);
  parseIsoDate(date);
  const rows = await query<FxRate & Row>(
    `SELECT ${RATE_COLUMNS} FROM fx_rates WHERE table_code = ? AND currency_code = ? AND rate_date <= ?
      ORDER BY rate_date DESC LIMIT 1`,
    [table, currency, date.slice(0, 10)],
  );
  return rows[0] ?? null;
}

/** The table-A rate a document dated `date` takes: that of the last business day before it. */
export async function getDocumentRate(currency: string, date: string): Promise<FxRate | null> {
  if (currency === "PLN") return null;
  return getRateOnOrBefore(currency, lastBusinessDayBefore(date), "A");
}

// Told each time rates that documents take may have become available: a table-A
// rate stored, or a refresh done. They run after the write and must not reject.
const ratesStoredListeners = new Set<() => void>();

/** Calls `listener` after every write that stores table-A rates and after every refresh; gives the way to stop. */
export function onRatesStored(listener: () => void): () => void {
  ratesStoredListeners.add(listener);
  return () => {
    ratesStoredListeners.delete(listener);
  };
}

function ratesStored(): void {
  for (const listener of [...ratesStoredListeners]) listener();
}

/** Stores the rates of the active, supported currencies; gives the number of rows added. */
export async function storeNbpTable(letter: FxTable, table: NbpTable, activeCodes: readonly string[]): Promise<number> {
  const statements: TransactionStatement[] = table.rates
    .filter((rate) => isSupportedCurrency(rate.code) && rate.code !== "PLN" && activeCodes.includes(rate.code))
    .map((rate) => ({
      sql: `INSERT OR IGNORE INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid, rate_bid, rate_ask, publication_no)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      params: [uuidv4(), letter, rate.code, table.effectiveDate, rate.mid ?? null, rate.bid ?? null, rate.ask ?? null, table.no || null],
    }));
  if (statements.length === 0) return 0;
  const results = await transaction(statements);
  const added = results.reduce((sum, r) => sum + r.rowsAffected, 0);
  // Only new rows can give a waiting document its rate; a table stored again adds none.
  if (letter === "A" && added > 0) ratesStored();
  return added;
}

/**
 * Makes sure a table-A rate of the currency on or before `date` is stored and
 * gives its date; otherwise fetches table A of that day, stepping back a day
 * after each "no table", for at most seven days.
 */
export async function ensureRateDate(currency: string, date: string, activeCodes: readonly string[]): Promise<string> {
  parseIsoDate(date);
  const day = date.slice(0, 10);
  if (currency === "PLN") return day;
  const stored = await query<{ rate_date: string | null }>(
    "SELECT MAX(rate_date) AS rate_date FROM fx_rates WHERE table_code = 'A' AND currency_code = ? AND rate_date <= ?",
    [currency, day],
  );
  if (stored[0]?.rate_date) return stored[0].rate_date;
  return fetchTableAOnOrBefore(currency, day, activeCodes);
}

/**
 * Fetches and stores table A of `date`, or of the nearest earlier day that has
 * one (seven days at most), whatever is stored already; gives its date.
 */
export async function fetchTableAOnOrBefore(currency: string, date: string, activeCodes: readonly string[]): Promise<string> {
  parseIsoDate(date);
  // The asked currency is stored even when the caller forgot to list it.
  const codes = activeCodes.includes(currency) ? activeCodes : [...activeCodes, currency];
  const baseUrl = await nbpBaseUrl();
  let ms = parseIsoDate(date.slice(0, 10));
  for (let i = 0; i < TABLE_SEARCH_DAYS; i += 1, ms -= DAY_MS) {
    try {
      const table = await fetchTableA(new Date(ms).toISOString().slice(0, 10), baseUrl);
      await storeNbpTable("A", table, codes);
      return table.effectiveDate;
    } catch (error) {
      if (!(error instanceof NbpError && error.code === "NBP_404")) throw error;
    }
  }
  throw new NbpError("FX_NO_DATA_IN_RANGE");
}

/** Older name of ensureRateDate, as some callers know it. */
export const ensureRateForDate = ensureRateDate;

export interface CurrentTablesResult {
  effective_date: string;
  table_a_count: number;
  table_c_count: number;
}

/** Fetches and stores the current tables A and C; only a failure of table A is raised. */
export async function fetchCurrentTables(activeCodes: readonly string[]): Promise<CurrentTablesResult> {
  const baseUrl = await nbpBaseUrl();
  const tableA = await fetchTableA(undefined, baseUrl);
  const tableACount = await storeNbpTable("A", tableA, activeCodes);
  let tableCCount = 0;
  try {
    tableCCount = await storeNbpTable("C", await fetchTableC(baseUrl), activeCodes);
  } catch (error) {
    if (!(error instanceof NbpError && error.code === "NBP_404")) console.warn("NBP table C fetch failed", error);
  }
  return { effective_date: tableA.effectiveDate, table_a_count: tableACount, table_c_count: tableCCount };
}

/** Monthly averages of the stored table-A mid rates; gives the number of currencies written. */
export async function computeMonthlyAverages(activeCodes: readonly string[], year: number, month: number): Promise<number> {
  const codes = activeCodes.filter((code) => code !== "PLN");
  if (codes.length === 0) return 0;
  const pad = (n: number) => String(n).padStart(2, "0");
  const from = `${String(year).padStart(4, "0")}-${pad(month)}-01`;
  const to = month === 12 ? `${String(year + 1).padStart(4, "0")}-01-01` : `${String(year).padStart(4, "0")}-${pad(month + 1)}-01`;
  const rows = await query<{ currency_code: string; avg_rate: number; n: number }>(
    `SELECT currency_code, AVG(rate_mid) AS avg_rate, COUNT(*) AS n FROM fx_rates
      WHERE table_code = 'A' AND rate_mid IS NOT NULL AND rate_date >= ? AND rate_date < ?
        AND currency_code IN (${codes.map(() => "?").join(", ")})
      GROUP BY currency_code`,
    [from, to, ...codes],
  );
  const computedAt = fxClock().now().toISOString();
  const statements = rows
    .filter((row) => Number(row.n) > 0)
    .map((row) => ({
      sql: `INSERT INTO currency_rates_monthly (currency_code, year, month, avg_rate, sample_count, computed_at)
            VALUES (?, ?, ?, ?, ?, ?)
            ON CONFLICT (currency_code, year, month) DO UPDATE SET
              avg_rate = excluded.avg_rate, sample_count = excluded.sample_count, computed_at = excluded.computed_at`,
      params: [row.currency_code, year, month, roundMoney(Number(row.avg_rate), 4), Number(row.n), computedAt],
    }));
  if (statements.length > 0) await transaction(statements);
  return statements.length;
}

/** Marks the cached rates fresh after a successful refresh. */
export async function markRatesFresh(): Promise<void> {
  await execute("UPDATE currency_settings SET fx_stale = 0, last_successful_refresh_at = ? WHERE id = 1", [
    fxClock().now().toISOString(),
  ]);
}

export interface RefreshResult extends CurrentTablesResult {
  monthlyComputed: number;
}

/**
 * Fetches and stores the current tables, updates this month's averages and
 * clears the stale flag. Every refresh (the background one or the settings'
 * button) then tells those waiting for rates, even when it added none: a
 * document may wait for a rate some earlier write stored.
 */
export async function refreshRates(activeCodes: readonly string[]): Promise<RefreshResult> {
  const tables = await fetchCurrentTables(activeCodes);
  const now = fxClock().now();
  const monthlyComputed = await computeMonthlyAverages(activeCodes, now.getFullYear(), now.getMonth() + 1);
  await markRatesFresh();
  ratesStored();
  return { ...tables, monthlyComputed };
}

export interface LatestRate {
  currency_code: string;
  rate_mid: number;
  rate_date: string;
}

/** The newest table-A mid rate of each listed code that has one, by code. */
export async function getLatestRates(codes: readonly string[]): Promise<LatestRate[]> {
  if (codes.length === 0) return [];
  return query<LatestRate & Row>(
    `SELECT f.currency_code, f.rate_mid, f.rate_date FROM fx_rates f
      WHERE f.table_code = 'A' AND f.currency_code IN (${codes.map(() => "?").join(", ")})
        AND f.rate_date = (SELECT MAX(g.rate_date) FROM fx_rates g WHERE g.table_code = 'A' AND g.currency_code = f.currency_code)
      ORDER BY f.currency_code`,
    [...codes],
  );
}
