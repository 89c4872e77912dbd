// Foreign-currency documents issued without their exchange rate (the rate
// tables were out of reach): finding them, and giving each the rate of its
// date once it can be had, fetched from the rate tables or entered by the
// user. Until then their amounts stay out of every PLN sum. A rate, once a
// document has one, is never changed here.
import { query, transaction, type Row, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { lastBusinessDayBefore } from "./businessDays";
import { withoutRateSql } from "./currencies";
import { documentRate } from "./documentFx";
import { onRatesStored } from "./fxRates";

export interface RatelessDocument extends Row {
  id: string;
  doc_type: string;
  doc_number: string;
  currency: string;
  issue_date: string;
  total_gross: number;
  original_invoice_id: string | null;
}

export interface TakenRate {
  id: string;
  fx_rate: number;
  fx_rate_date: string;
}

/** The statement of `ratelessDocuments`: on the partial index of such documents, so it reads only them. */
export function ratelessStatement(accountId: string, limit?: number): { sql: string; params: SqlValue[] } {
  return {
    // Named index: without statistics the planner takes the account's index and walks every document of the account.
    sql: `SELECT d.id, d.doc_type, d.doc_number, d.currency, d.issue_date, d.total_gross, d.original_invoice_id
       FROM documents d INDEXED BY idx_documents_without_rate
      WHERE d.user_id = ? AND ${withoutRateSql("d")} ORDER BY d.issue_date, d.id${limit ? " LIMIT ?" : ""}`,
    params: limit ? [accountId, Math.max(1, Math.trunc(limit))] : [accountId],
  };
}

/** The account's foreign-currency documents without a rate, oldest first (the first `limit` when given). */
export async function ratelessDocuments(accountId: string, limit?: number): Promise<RatelessDocument[]> {
  const { sql, params } = ratelessStatement(accountId, limit);
  return query<RatelessDocument>(sql, params);
}

/** The day whose table a document's rate comes from (art. 31a): the last business day before its issue date. */
export const rateDayOf = (doc: Pick<RatelessDocument, "issue_date">) => lastBusinessDayBefore(doc.issue_date.slice(0, 10));

// Only a document still without a rate takes one, so a rate already taken is never replaced.
const takeStatement = (accountId: string, taken: TakenRate, now: Date): TransactionStatement => ({
  sql: `UPDATE documents SET fx_rate = ?, fx_rate_date = ?, fx_table = 'A', updated_at = ?
         WHERE id = ? AND user_id = ? AND currency <> 'PLN' AND fx_rate IS NULL`,
  params: [taken.fx_rate, taken.fx_rate_date, now.toISOString(), taken.id, accountId],
});

/** Stores the rates taken, each only where its document still has none; gives those stored. */
export async function storeDocumentRates(accountId: string, taken: TakenRate[], now: Date): Promise<TakenRate[]> {
  if (taken.length === 0) return [];
  const results = await transaction(taken.map((t) => takeStatement(accountId, t, now)));
  return taken.filter((_, i) => results[i].rowsAffected > 0);
}

/**
 * Gives the account's documents without a rate (those of `ids` when given)
 * the rate of their date, as a new document takes it: the stored table of
 * the last business day before the issue date, fetched when missing. A
 * correction takes the rate of the invoice it corrects. Documents whose rate
 * cannot be had yet (offline) stay as they are. Gives the rates taken.
 */
export async function takeDocumentRates(accountId: string, options: { ids?: readonly string[]; now?: Date } = {}): Promise<TakenRate[]> {
  const wanted = options.ids ? new Set(options.ids) : null;
  const pending = (await ratelessDocuments(accountId)).filter((d) => !wanted || wanted.has(d.id));
  if (pending.length === 0) return [];
  const taken: TakenRate[] = [];
  // One look-up per currency and issue date: a rate day's table is fetched once at most.
  const rates = new Map<string, Promise<TakenRate | null>>();
  for (const doc of pending.filter((d) => !(d.doc_type === "FK" && d.original_invoice_id))) {
    const key = `${doc.currency}|${doc.issue_date.slice(0, 10)}`;
    if (!rates.has(key)) {
      rates.set(key, documentRate(accountId, doc.currency, doc.issue_date.slice(0, 10)).then(
        (rate) => (rate?.rate_mid != null ? { id: "", fx_rate: rate.rate_mid, fx_rate_date: rate.rate_date } : null)));
    }
    const rate = await rates.get(key)!;
    if (rate) taken.push({ ...rate, id: doc.id });
  }
  const now = options.now ?? new Date();
  const stored = await storeDocumentRates(accountId, taken, now);
  const corrections = pending.filter((d) => d.doc_type === "FK" && d.original_invoice_id);
  if (corrections.length === 0) return stored;
  const originals = await query<{ id: string; fx_rate: number | null; fx_rate_date: string | null }>(
    `SELECT id, fx_rate, fx_rate_date FROM documents WHERE user_id = ? AND id IN (${corrections.map(() => "?").join(", ")})`,
    [accountId, ...corrections.map((d) => d.original_invoice_id as string)]);
  const byId = new Map(originals.map((o) => [o.id, o]));
  const followed = corrections.flatMap((fk): TakenRate[] => {
    const original = byId.get(fk.original_invoice_id as string);
    return original?.fx_rate != null && original.fx_rate_date ? [{ id: fk.id, fx_rate: original.fx_rate, fx_rate_date: original.fx_rate_date }] : [];
  });
  return [...stored, ...(await storeDocumentRates(accountId, followed, now))];
}

export interface StoredRatesFollower {
  stop(): void;
  /** Settles once the run under way, and the one it may have queued, have ended. */
  settled(): Promise<void>;
}

/**
 * While an account is signed in: whenever rates are stored (the background
 * refresh, the settings' refresh, a document's own fetch of its day's table),
 * the account's documents still without a rate take theirs through
 * `takeDocumentRates`. One run at a time: rates stored during a run, its own
 * fetches among them, bring one more run after it, so none is missed and
 * none piles up.
 */
export function followStoredRates(accountId: string): StoredRatesFollower {
  let running: Promise<void> | null = null;
  let again = false;
  let stopped = false;
  const run = (): Promise<void> =>
    takeDocumentRates(accountId)
      .then(() => undefined, (error: unknown) => console.warn("[fx] documents did not take their rates", error))
      .then(() => {
        if (again && !stopped) {
          again = false;
          return run();
        }
        running = null;
      });
  const stopListening = onRatesStored(() => {
    if (stopped) return;
    if (running) again = true;
    else running = run();
  });
  return {
    stop() {
      stopped = true;
      stopListening();
    },
    settled: () => running ?? Promise.resolve(),
  };
}
