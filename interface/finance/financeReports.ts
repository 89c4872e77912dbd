// The payments tab's figures for one account: overdue receivables, aging,
// the month's result, payment methods and the JPK_FA completeness check.
// Amounts are summed in PLN, each at its document's rate snapshot (a payment at
// its invoice's); a foreign amount without a rate is left out of those sums and
// named apart (`unconvertedFigures`), never added as PLN.
import { query, type PageResult, type Row } from "../shell/data/db";
import { roundMoney, toCents } from "../shell/money";
import { convertedPlnSql, withoutRateSql } from "./currencies";
import { daysPastDue, monthBounds, todayIso } from "./financeDates";
import { countedSql, dueDateSql, overpaidSql, owedGrossSql, receivableSql } from "./financeStatuses";
import { COMPLETED_JOB } from "../planning/analytics/analyticsSql";
import { localMonthInstants } from "../planning/localTime";
import { instantRange } from "../shell/data/stampBound";

export interface OverdueInvoice { invoiceId: string; grossAmount: number; totalPaid: number; remaining: number; dueDate: string; daysOverdue: number }
export interface AgingRow { customerId: string; customerName: string; current: number; days31_60: number; days61_90: number; days90plus: number; total: number }
export interface MonthlyPnl { year: number; month: number; revenue: number; materialCosts: number; operatingCosts: number; netProfit: number; margin: number }
export interface PaymentMethodShare { method: string; count: number; totalAmount: number; percentage: number }
export interface JpkFaIssue { invoiceId: string; invoiceNumber: string; missingFields: string[] }

export interface Clock { now?: Date }

interface Receivable extends Row {
  id: string; due_date: string; counterparty_name: string | null; sale_id: string | null; order_id: string | null; gross: number; paid: number;
}

// The sum of the document's payments, kept beside it by the schema in every payment write.
const PAID_SQL = "d.paid_total";

/**
 * The account's receivables with their gross and paid amounts in PLN; only those due before `dueBefore` when given.
 * A foreign one without a rate has no PLN amounts and is not among them.
 */
async function receivables(accountId: string, dueBefore?: string): Promise<Receivable[]> {
  const rows = await query<Omit<Receivable, "gross" | "paid"> & { gross: number | null; paid: number | null }>(
    `SELECT d.id, ${dueDateSql("d")} AS due_date, d.counterparty_name, d.sale_id, d.order_id,
            ${convertedPlnSql(owedGrossSql("d"), "d")} AS gross, ${convertedPlnSql(PAID_SQL, "d")} AS paid
       FROM documents d
      WHERE d.user_id = ? AND ${receivableSql("d")} ${dueBefore ? `AND ${dueDateSql("d")} < ?` : ""}
      ORDER BY 2, d.id`,
    dueBefore ? [accountId, dueBefore] : [accountId]);
  return rows.filter((r): r is Receivable => r.gross !== null && r.paid !== null);
}

export async function getOverdueInvoices(accountId: string, clock: Clock = {}): Promise<OverdueInvoice[]> {
  const today = todayIso(clock.now ?? new Date());
  const list: OverdueInvoice[] = [];
  for (const r of await receivables(accountId, today)) {
    const gross = roundMoney(r.gross);
    const paid = roundMoney(r.paid);
    if (toCents(paid) >= toCents(gross)) continue;
    list.push({
      invoiceId: r.id, grossAmount: gross, totalPaid: paid, remaining: roundMoney(Math.max(0, gross - paid)),
      dueDate: r.due_date, daysOverdue: Math.max(0, daysPastDue(r.due_date, today) ?? 0),
    });
  }
  return list.sort((x, y) => y.daysOverdue - x.daysOverdue);
}

/** An invoice paid beyond what it comes to once corrected: the excess is owed back to the customer, in the invoice's currency. */
export interface OverpaidInvoice { invoiceId: string; docNumber: string; customerName: string; owed: number; paid: number; excess: number; currency: string }

/** The account's overpaid invoices, the largest excess first. */
export async function getOverpaidInvoices(accountId: string): Promise<OverpaidInvoice[]> {
  const rows = await query<{ id: string; doc_number: string; counterparty_name: string | null; owed: number; paid: number; currency: string | null }>(
    `SELECT d.id, d.doc_number, d.counterparty_name, ${owedGrossSql("d")} AS owed, ${PAID_SQL} AS paid, d.currency
       FROM documents d INDEXED BY idx_documents_overpaid WHERE d.user_id = ? AND ${overpaidSql("d")}`,
    [accountId]);
  return rows.map((r) => {
    const owed = roundMoney(Number(r.owed));
    const paid = roundMoney(Number(r.paid));
    return {
      invoiceId: r.id, docNumber: r.doc_number, customerName: r.counterparty_name || "Nieznany klient",
      owed, paid, excess: roundMoney(paid - owed), currency: r.currency || "PLN",
    };
  }).sort((x, y) => y.excess - x.excess || x.docNumber.localeCompare(y.docNumber));
}

export function agingBucket(days: number): "current" | "days31_60" | "days61_90" | "days90plus" {
  return days <= 30 ? "current" : days <= 60 ? "days31_60" : days <= 90 ? "days61_90" : "days90plus";
}

export async function getAgingReport(accountId: string, clock: Clock = {}): Promise<AgingRow[]> {
  const today = todayIso(clock.now ?? new Date());
  const rows = new Map<string, AgingRow>();
  for (const r of await receivables(accountId)) {
    const open = roundMoney(roundMoney(r.gross) - roundMoney(r.paid));
    if (toCents(open) <= 0) continue;
    const key = r.counterparty_name || r.sale_id || r.order_id || "unknown";
    let row = rows.get(key);
    if (!row) {
      row = { customerId: key, customerName: r.counterparty_name || "Nieznany klient", current: 0, days31_60: 0, days61_90: 0, days90plus: 0, total: 0 };
      rows.set(key, row);
    }
    const bucket = agingBucket(daysPastDue(r.due_date, today) ?? 0);
    row[bucket] = roundMoney(row[bucket] + open);
    row.total = roundMoney(row.total + open);
  }
  return [...rows.values()];
}

// The same rules in SQL, a page at a time, from the schema's view of the open receivables
// (gross and paid in PLN rounded to the cent as roundMoney rounds: half away from zero on the
// decimal value, as SQLite's round()) and its counts of them by due date and by customer, so that
// a page reads the rows of its own due dates or customers and not every receivable.
// Whole days past due from the date's first ten characters (0 when it is no date).
const daysPastSql = (column: string) => `COALESCE(CAST(round(julianday(?) - julianday(substr(${column}, 1, 10))) AS INTEGER), 0)`;

interface OverdueSpan { total: number | null; cents: number | null; dates: string | null; skip: number | null }

/**
 * One page of the overdue receivables, longest overdue first (as getOverdueInvoices orders
 * them), with how many there are and what remains open on all of them (the dashboard's cards).
 * The due dates are ranked first (their counts give the totals and the dates the page spans),
 * then only the receivables of those dates are read.
 */
export async function getOverduePage(accountId: string, page = 1, pageSize = 50, clock: Clock = {}): Promise<PageResult<OverdueInvoice & Row> & { remaining: number }> {
  const today = todayIso(clock.now ?? new Date());
  const size = Math.max(1, Math.trunc(pageSize) || 50);
  const offset = (Math.max(1, Math.trunc(page) || 1) - 1) * size;
  const inPage = "before < ? AND before + open_count > ?";
  const [span] = await query<OverdueSpan & Row>(
    `WITH days AS (SELECT due_date, open_count, open_cents, max(0, ${daysPastSql("due_date")}) AS days_overdue
                     FROM receivable_days WHERE user_id = ? AND due_date < ?),
          ranked AS (SELECT *, SUM(open_count) OVER (ORDER BY days_overdue DESC, due_date ROWS UNBOUNDED PRECEDING) - open_count AS before FROM days)
     SELECT SUM(open_count) AS total, SUM(open_cents) AS cents,
            json_group_array(due_date) FILTER (WHERE ${inPage}) AS dates, MIN(before) FILTER (WHERE ${inPage}) AS skip
       FROM ranked`,
    [today, accountId, today, offset + size, offset, offset + size, offset]);
  const totals = { total: Number(span?.total ?? 0), remaining: Number(span?.cents ?? 0) / 100 };
  const dates = span?.skip == null ? [] : (JSON.parse(span.dates ?? "[]") as string[]);
  if (dates.length === 0) return { rows: [], ...totals };
  const rows = await query<OverdueInvoice & Row>(
    `SELECT invoiceId, grossAmount, totalPaid, remaining, dueDate, daysOverdue
       FROM (SELECT id AS invoiceId, gross AS grossAmount, paid AS totalPaid, max(0, remaining) AS remaining, due_date AS dueDate,
                    max(0, ${daysPastSql("due_date")}) AS daysOverdue, due_date, id
               FROM open_receivables WHERE user_id = ? AND due_date IN (SELECT value FROM json_each(?)))
      ORDER BY daysOverdue DESC, due_date, id LIMIT ? OFFSET ?`,
    [today, accountId, JSON.stringify(dates), size, offset - Number(span?.skip ?? 0)]);
  return { rows, ...totals };
}

/**
 * One page of the aging report: customers in the order their first receivable comes (by due date), as getAgingReport gives them.
 * A customer's amounts come from the schema's counts: those due in the last 90 days (or later) by due day,
 * those with no calendar due date as current, and the rest of the customer's open amount as over 90 days.
 */
export async function getAgingPage(accountId: string, page = 1, pageSize = 50, clock: Clock = {}): Promise<PageResult<AgingRow & Row>> {
  const today = todayIso(clock.now ?? new Date());
  const size = Math.max(1, Math.trunc(pageSize) || 50);
  const offset = (Math.max(1, Math.trunc(page) || 1) - 1) * size;
  const within = (test: string) => `COALESCE((SELECT SUM(k.open_cents) FROM recent k WHERE k.customer = c.customer AND ${test}), 0)`;
  const [rows, counted] = await Promise.all([
    query<AgingRow & Row>(
      `WITH shown AS (SELECT customer, first_due, first_name, open_cents, undated_cents FROM receivable_customers WHERE user_id = ?
                       ORDER BY first_due LIMIT ? OFFSET ?),
            recent AS (SELECT customer, CAST(round(julianday(?) - due_day) AS INTEGER) AS days_past, open_cents FROM receivable_customer_days
                        WHERE user_id = ? AND customer IN (SELECT customer FROM shown) AND due_day > julianday(?) - 90.5)
       SELECT customerId, customerName, current / 100.0 AS current, days31_60 / 100.0 AS days31_60, days61_90 / 100.0 AS days61_90,
              (total - current - days31_60 - days61_90) / 100.0 AS days90plus, total / 100.0 AS total
         FROM (SELECT c.customer AS customerId, COALESCE(NULLIF(c.first_name, ''), 'Nieznany klient') AS customerName, c.first_due,
                      c.undated_cents + ${within("k.days_past <= 30")} AS current, ${within("k.days_past > 30 AND k.days_past <= 60")} AS days31_60,
                      ${within("k.days_past > 60 AND k.days_past <= 90")} AS days61_90, c.open_cents AS total
                 FROM shown c)
        ORDER BY first_due`,
      [accountId, size, offset, today, accountId, today]),
    query<{ n: number }>("SELECT COUNT(*) AS n FROM receivable_customers WHERE user_id = ?", [accountId]),
  ]);
  return { rows, total: Number(counted[0]?.n ?? 0) };
}

/**
 * The month's result. Material is the filament of the jobs that finished in the month,
 * whatever became of them after: a job moved to stock or post-production is archived.
 */
export async function getMonthlyPnl(accountId: string, year: number, month: number): Promise<MonthlyPnl> {
  const { first, next } = monthBounds(year, month);
  // Dates (issue and cost dates) are the local calendar's; a job's finish is an instant, so the
  // local month is taken as the instants it runs between.
  const instants = localMonthInstants(year, month);
  const finished = instantRange("j.finished_at", instants.from, instants.until);
  const [row] = await query<{ revenue: number | null; material: number | null; operating: number | null }>(
    `SELECT
       (SELECT SUM(${convertedPlnSql("d.total_net", "d")}) FROM documents d
         WHERE d.user_id = ? AND d.doc_type IN ('FV', 'FK') AND ${countedSql("d")} AND d.issue_date >= ? AND d.issue_date < ?) AS revenue,
       (SELECT SUM(j.filament_cost) FROM print_jobs j
         WHERE j.user_id = ? AND j.status IN ${COMPLETED_JOB} AND ${finished.sql}) AS material,
       (SELECT SUM(c.amount) FROM operating_costs c WHERE c.user_id = ? AND c.cost_date >= ? AND c.cost_date < ?) AS operating`,
    [accountId, first, next, accountId, ...finished.params, accountId, first, next]);
  const revenue = roundMoney(Number(row?.revenue ?? 0));
  const materialCosts = roundMoney(Number(row?.material ?? 0));
  const operatingCosts = roundMoney(Number(row?.operating ?? 0));
  const netProfit = roundMoney(revenue - materialCosts - operatingCosts);
  const margin = revenue > 0 ? roundMoney((netProfit / revenue) * 100) : 0;
  return { year, month, revenue, materialCosts, operatingCosts, netProfit, margin };
}

/** Shares of the grand total, each to two decimals; 0 when nothing was paid. */
export function paymentMethodShares(groups: readonly { method: string; count: number; total: number }[]): PaymentMethodShare[] {
  const grand = groups.reduce((sum, g) => sum + g.total, 0);
  return groups.map((g) => ({
    method: g.method, count: g.count, totalAmount: roundMoney(g.total),
    percentage: grand > 0 ? roundMoney((g.total / grand) * 100) : 0,
  }));
}

// A payment's invoice: the account's document it was registered against (none once deleted).
const PAYMENT_INVOICE = "LEFT JOIN documents d ON d.id = p.invoice_id AND d.user_id = p.user_id";

/** Payments of the range by method; the totals in PLN, each payment at its invoice's rate. */
export async function getPaymentMethodBreakdown(accountId: string, from: string, to: string): Promise<PaymentMethodShare[]> {
  const groups = await query<{ method: string; count: number; total: number | null }>(
    `SELECT p.payment_method AS method, COUNT(*) AS count, SUM(${convertedPlnSql("p.amount", "d")}) AS total FROM payments p ${PAYMENT_INVOICE}
      WHERE p.user_id = ? AND p.payment_date >= ? AND p.payment_date <= ? GROUP BY p.payment_method ORDER BY p.payment_method`,
    [accountId, from, to]);
  return paymentMethodShares(groups.map((g) => ({ method: g.method, count: Number(g.count), total: Number(g.total ?? 0) })));
}

/** Foreign amounts of one currency left out of PLN sums for want of a rate. */
export interface UnconvertedSum { currency: string; amount: number; count: number }

export interface UnconvertedFigures {
  /** Open receivables (what remains of them), as the overdue list and aging would count them. */
  receivables: UnconvertedSum[];
  /** The month's invoices, net, as revenue would count them. */
  revenue: UnconvertedSum[];
  /** Payments of the range, as the payment methods would count them. */
  payments: UnconvertedSum[];
}

const unconvertedSums = (rows: { currency: string; amount: number; count: number }[]): UnconvertedSum[] =>
  rows.map((r) => ({ currency: r.currency, amount: roundMoney(Number(r.amount)), count: Number(r.count) }));

// The account's documents without a rate are few and this partial index holds exactly them: named,
// since SQLite would rather walk every invoice of the account on an index of their type and due date.
const WITHOUT_RATE_INDEX = "INDEXED BY idx_documents_without_rate";

/**
 * What the payments tab's PLN figures leave out because a foreign document has no rate yet,
 * by currency: open receivables, the month's revenue and the range's payments.
 */
export async function unconvertedFigures(accountId: string, month: { year: number; month: number }, from: string, to: string): Promise<UnconvertedFigures> {
  const { first, next } = monthBounds(month.year, month.month);
  const [receivables, revenue, payments] = await Promise.all([
    query<{ currency: string; amount: number; count: number }>(
      `SELECT d.currency, SUM(${owedGrossSql("d")} - ${PAID_SQL}) AS amount, COUNT(*) AS count FROM documents d ${WITHOUT_RATE_INDEX}
        WHERE d.user_id = ? AND ${withoutRateSql("d")} AND ${receivableSql("d")} AND round(${PAID_SQL} * 100) < round(${owedGrossSql("d")} * 100)
        GROUP BY d.currency ORDER BY d.currency`,
      [accountId]),
    query<{ currency: string; amount: number; count: number }>(
      `SELECT d.currency, SUM(d.total_net) AS amount, COUNT(*) AS count FROM documents d ${WITHOUT_RATE_INDEX}
        WHERE d.user_id = ? AND ${withoutRateSql("d")} AND d.doc_type IN ('FV', 'FK') AND ${countedSql("d")} AND d.issue_date >= ? AND d.issue_date < ?
        GROUP BY d.currency ORDER BY d.currency`,
      [accountId, first, next]),
    query<{ currency: string; amount: number; count: number }>(
      `SELECT d.currency, SUM(p.amount) AS amount, COUNT(*) AS count FROM payments p ${PAYMENT_INVOICE}
        WHERE p.user_id = ? AND p.payment_date >= ? AND p.payment_date <= ? AND ${withoutRateSql("d")}
        GROUP BY d.currency ORDER BY d.currency`,
      [accountId, from, to]),
  ]);
  return { receivables: unconvertedSums(receivables), revenue: unconvertedSums(revenue), payments: unconvertedSums(payments) };
}

interface JpkRow extends Row {
  id: string; doc_number: string | null; issue_date: string | null; sale_date: string | null; counterparty_nip: string | null;
  total_net: number | null; total_gross: number | null; vat_rate: number | null;
}

const blank = (v: unknown) => typeof v !== "string" || v.trim() === "";
const notNumber = (v: unknown) => typeof v !== "number" || !Number.isFinite(v);

export async function checkJpkFaInvoices(accountId: string, year: number, month: number): Promise<{ valid: boolean; errors: JpkFaIssue[] }> {
  const { first, last } = monthBounds(year, month);
  const [seller] = await query<{ nip: string | null }>("SELECT nip FROM company_info WHERE user_id = ?", [accountId]);
  const docs = await query<JpkRow>(
    `SELECT d.id, d.doc_number, d.issue_date, d.sale_date, d.counterparty_nip, d.total_net, d.total_gross,
            (SELECT i.vat_rate FROM document_items i WHERE i.document_id = d.id LIMIT 1) AS vat_rate
       FROM documents d
      WHERE d.user_id = ? AND d.doc_type IN ('FV', 'FK') AND ${countedSql("d")} AND d.issue_date >= ? AND d.issue_date <= ?
      ORDER BY d.issue_date, d.doc_number`,
    [accountId, first, last]);
  const errors: JpkFaIssue[] = [];
  for (const d of docs) {
    const checks: [string, boolean][] = [
      ["sellerNip", blank(seller?.nip)], ["buyerNip", blank(d.counterparty_nip)], ["number", blank(d.doc_number)],
      ["issueDate", blank(d.issue_date)], ["saleDate", blank(d.sale_date)], ["netAmount", notNumber(d.total_net)],
      ["vatRate", notNumber(d.vat_rate)], ["grossAmount", notNumber(d.total_gross)],
    ];
    const missing = checks.filter(([, gone]) => gone).map(([name]) => name);
    if (missing.length > 0) errors.push({ invoiceId: d.id, invoiceNumber: d.doc_number ?? "", missingFields: missing });
  }
  return { valid: errors.length === 0, errors };
}
