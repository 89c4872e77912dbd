// The payments tab's figures for one account: overdue receivables, aging,
// the month's result, payment methods and the JPK_FA completeness check.
// Amounts are summed in PLN, each at its document's rate snapshot.
import { query, type PageResult, type Row, type SqlValue } from "../shell/data/db";
import { roundMoney, toCents } from "../shell/money";
import { plnAmountSql } from "./currencies";
import { daysPastDue, monthBounds, todayIso } from "./financeDates";
import { countedSql, receivableSql } from "./financeStatuses";

export interface OverdueInvoice { invoiceId: string; grossAmount: number; totalPaid: number; remaining: number; dueDate: string; daysOverdue: number }
export interface AgingRow { customerId: string; customerName: string; current: number; days31_60: number; days61_90: number; days90plus: number; total: number }
export interface MonthlyPnl { year: number; month: number; revenue: number; materialCosts: number; operatingCosts: number; netProfit: number; margin: number }
export interface PaymentMethodShare { method: string; count: number; totalAmount: number; percentage: number }
export interface JpkFaIssue { invoiceId: string; invoiceNumber: string; missingFields: string[] }

export interface Clock { now?: Date }

interface Receivable extends Row {
  id: string; due_date: string; counterparty_name: string | null; sale_id: string | null; order_id: string | null; gross: number; paid: number;
}

const PAID_SQL = "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = d.id AND p.user_id = d.user_id), 0)";

/** The account's receivables with their gross and paid amounts in PLN; only those due before `dueBefore` when given. */
async function receivables(accountId: string, dueBefore?: string): Promise<Receivable[]> {
  return query<Receivable>(
    `SELECT d.id, d.due_date, d.counterparty_name, d.sale_id, d.order_id,
            ${plnAmountSql("d.total_gross", "d.fx_rate", "d.currency")} AS gross,
            ${plnAmountSql(PAID_SQL, "d.fx_rate", "d.currency")} AS paid
       FROM documents d
      WHERE d.user_id = ? AND ${receivableSql("d")} ${dueBefore ? "AND d.due_date < ?" : ""}
      ORDER BY d.due_date, d.id`,
    dueBefore ? [accountId, dueBefore] : [accountId]);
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

// The same rules in SQL, for a page of them at a time: amounts rounded to the cent as
// roundMoney rounds (half away from zero on the decimal value, as SQLite's round()),
// whole days past due from the date's first ten characters (0 when it is no date).
const ROUNDED_RECEIVABLES = `SELECT d.id, d.due_date, d.counterparty_name, d.sale_id, d.order_id,
      round(${plnAmountSql("d.total_gross", "d.fx_rate", "d.currency")}, 2) AS gross,
      round(${plnAmountSql(PAID_SQL, "d.fx_rate", "d.currency")}, 2) AS paid,
      COALESCE(CAST(round(julianday(?) - julianday(substr(d.due_date, 1, 10))) AS INTEGER), 0) AS days_past
    FROM documents d WHERE d.user_id = ? AND ${receivableSql("d")}`;
const OVERDUE = `SELECT id AS invoiceId, gross AS grossAmount, paid AS totalPaid, max(0, round(gross - paid, 2)) AS remaining,
      due_date AS dueDate, max(0, days_past) AS daysOverdue
    FROM (${ROUNDED_RECEIVABLES} AND d.due_date < ?) WHERE round(paid * 100) < round(gross * 100)`;

type Totals = { all_rows: number; all_remaining?: number | null };
// The list must be built whole to be ordered (its filter needs each invoice's payments), so the
// page carries the totals too: one pass over the receivables instead of a count and a page.
async function pageWithTotals<T extends Row>(sql: string, params: SqlValue[], page: number, pageSize: number, sum?: string) {
  const windows = `COUNT(*) OVER () AS all_rows${sum ? `, SUM(${sum}) OVER () AS all_remaining` : ""}`;
  const read = (at: number) => query<T & Totals>(`SELECT *, ${windows} FROM (${sql}) LIMIT ? OFFSET ?`, [...params, pageSize, (at - 1) * pageSize]);
  const rows = await read(page);
  // Past the last page (rows paid or removed meanwhile) the totals come from the first.
  const totals = rows[0] ?? (page > 1 ? (await read(1))[0] : undefined);
  const plain = rows.map(({ all_rows: _n, all_remaining: _r, ...row }) => row as unknown as T);
  return { rows: plain, total: Number(totals?.all_rows ?? 0), remaining: Number(totals?.all_remaining ?? 0) };
}

/**
 * One page of the overdue receivables, longest overdue first (as getOverdueInvoices orders
 * them), with how many there are and what remains open on all of them (the dashboard's cards).
 */
export async function getOverduePage(accountId: string, page = 1, pageSize = 50, clock: Clock = {}): Promise<PageResult<OverdueInvoice & Row> & { remaining: number }> {
  const today = todayIso(clock.now ?? new Date());
  return pageWithTotals<OverdueInvoice & Row>(`${OVERDUE} ORDER BY daysOverdue DESC, due_date, id`, [today, accountId, today], page, pageSize, "remaining");
}

/** One page of the aging report: customers in the order their first receivable comes (by due date), as getAgingReport gives them. */
export async function getAgingPage(accountId: string, page = 1, pageSize = 50, clock: Clock = {}): Promise<PageResult<AgingRow & Row>> {
  const today = todayIso(clock.now ?? new Date());
  const bucket = (name: string, test: string) => `round(SUM(CASE WHEN ${test} THEN open ELSE 0 END), 2) AS ${name}`;
  const grouped = `SELECT customer AS customerId, COALESCE(MAX(NULLIF(counterparty_name, '')), 'Nieznany klient') AS customerName,
      ${bucket("current", "days_past <= 30")}, ${bucket("days31_60", "days_past > 30 AND days_past <= 60")},
      ${bucket("days61_90", "days_past > 60 AND days_past <= 90")}, ${bucket("days90plus", "days_past > 90")}, round(SUM(open), 2) AS total,
      MIN(due_date || ' ' || id) AS first_due
    FROM (SELECT *, round(gross - paid, 2) AS open,
            COALESCE(NULLIF(counterparty_name, ''), NULLIF(sale_id, ''), NULLIF(order_id, ''), 'unknown') AS customer
            FROM (${ROUNDED_RECEIVABLES}) WHERE round(paid * 100) < round(gross * 100))
    GROUP BY customer`;
  const { rows, total } = await pageWithTotals<AgingRow & Row>(
    `SELECT customerId, customerName, current, days31_60, days61_90, days90plus, total FROM (${grouped}) ORDER BY first_due`, [today, accountId], page, pageSize);
  return { rows, total };
}

export async function getMonthlyPnl(accountId: string, year: number, month: number): Promise<MonthlyPnl> {
  const { first, next } = monthBounds(year, month);
  const [row] = await query<{ revenue: number | null; material: number | null; operating: number | null }>(
    `SELECT
       (SELECT SUM(${plnAmountSql("d.total_net", "d.fx_rate", "d.currency")}) FROM documents d
         WHERE d.user_id = ? AND d.doc_type = 'FV' AND ${countedSql("d")} AND d.issue_date >= ? AND d.issue_date < ?) AS revenue,
       (SELECT SUM(j.filament_cost) FROM print_jobs j
         WHERE j.user_id = ? AND j.status = 'finished' AND j.finished_at >= ? AND j.finished_at < ?) AS material,
       (SELECT SUM(c.amount) FROM operating_costs c WHERE c.user_id = ? AND c.cost_date >= ? AND c.cost_date < ?) AS operating`,
    [accountId, first, next, accountId, first, next, accountId, first, next]);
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

export async function getPaymentMethodBreakdown(accountId: string, from: string, to: string): Promise<PaymentMethodShare[]> {
  const groups = await query<{ method: string; count: number; total: number }>(
    `SELECT payment_method AS method, COUNT(*) AS count, SUM(amount) AS total FROM payments
      WHERE user_id = ? AND payment_date >= ? AND payment_date <= ? GROUP BY payment_method ORDER BY payment_method`,
    [accountId, from, to]);
  return paymentMethodShares(groups.map((g) => ({ method: g.method, count: Number(g.count), total: Number(g.total) })));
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
