// The account's print queue: read in one query, estimates rewritten in one
// transaction, rows moved and their order reset.
import { query, transaction, type SqlValue, type TransactionStatement } from "../../shell/data";
import { dueInstant } from "../localTime";
import { adjustedPriority, customerTier, type CustomerTier } from "./queuePriority";
import { checkAndEmitStockLow } from "./stockLow";
import { requireModuleLevel } from "../../shell/permissions/permissions";

export interface QueueRow {
  id: string;
  print_job_id: string;
  priority_score: number;
  deadline_score: number | null;
  customer_score: number | null;
  margin_score: number | null;
  estimated_start: string | null;
  estimated_end: string | null;
  is_at_risk: number;
  is_unassignable: number;
  unassignable_reason: string | null;
  position: number;
  model_id: string | null;
  jobName: string;
  deadline: string | null;
  customerTier: CustomerTier;
  adjustedPriority: number;
  /** 1-based place on screen. */
  displayPosition: number;
}

type RawRow = Omit<QueueRow, "jobName" | "customerTier" | "adjustedPriority" | "displayPosition"> & {
  model_name: string | null;
  tier: string | null;
  duration_minutes: number | null;
  job_found: number | null;
};

const QUEUE_SQL = `
  SELECT q.id, q.print_job_id, q.priority_score, q.deadline_score, q.customer_score, q.margin_score, q.estimated_start, q.estimated_end,
         q.is_at_risk, q.is_unassignable, q.unassignable_reason, q.position, j.model_id, m.name AS model_name,
         j.duration_minutes, CASE WHEN j.id IS NULL THEN 0 ELSE 1 END AS job_found,
         COALESCE(NULLIF(j.deadline, ''), o.due_date) AS deadline,
         (SELECT cs.tier FROM customer_scores cs WHERE cs.contact_id = o.contact_id AND cs.user_id = q.user_id
           ORDER BY julianday(cs.computed_at) DESC LIMIT 1) AS tier
    FROM print_queue q
    LEFT JOIN print_jobs j ON j.id = q.print_job_id AND j.user_id = q.user_id
    LEFT JOIN models m ON m.id = j.model_id AND m.user_id = q.user_id
    LEFT JOIN orders o ON o.id = j.order_id AND o.user_id = q.user_id
   WHERE q.user_id = ?
   ORDER BY q.priority_score DESC, q.position ASC, q.rowid ASC`;

async function readQueue(userId: string): Promise<RawRow[]> {
  if (!userId) throw new Error("An account is needed for the print queue");
  return query<RawRow & Record<string, unknown>>(QUEUE_SQL, [userId]);
}

/** The account's queue in the order shown: adjusted priority, highest first. */
export async function loadQueue(userId: string): Promise<QueueRow[]> {
  const rows = (await readQueue(userId)).map(({ model_name, tier, duration_minutes: _d, job_found: _f, ...r }) => ({
    ...r,
    priority_score: Number(r.priority_score ?? 0),
    position: Number(r.position ?? 0),
    jobName: model_name ?? r.print_job_id,
    customerTier: customerTier(tier),
    adjustedPriority: adjustedPriority(r.priority_score, tier),
    displayPosition: 0,
  }));
  rows.sort((a, b) => b.adjustedPriority - a.adjustedPriority);
  rows.forEach((r, i) => (r.displayPosition = i + 1));
  return rows;
}

const ROWS_PER_STATEMENT = 400;
const DEFAULT_MINUTES = 60;

function estimateStatements(userId: string, values: SqlValue[][], at: string): TransactionStatement[] {
  const statements: TransactionStatement[] = [];
  for (let i = 0; i < values.length; i += ROWS_PER_STATEMENT) {
    const chunk = values.slice(i, i + ROWS_PER_STATEMENT);
    statements.push({
      sql: `UPDATE print_queue SET estimated_start = v.column2, estimated_end = v.column3, is_at_risk = v.column4, updated_at = ?
              FROM (VALUES ${chunk.map(() => "(?, ?, ?, ?)").join(", ")}) AS v
             WHERE print_queue.id = v.column1 AND print_queue.user_id = ?`,
      params: [at, ...chunk.flat(), userId],
    });
  }
  return statements;
}

/** Rewrites every row's estimated start and end back to back from now, then checks the stock. */
export async function recalculateQueueEstimates(userId: string, now: Date = new Date()): Promise<number> {
  const rows = await readQueue(userId);
  let cursor = now.getTime();
  const values = rows.map((r) => {
    const minutes = r.job_found ? Number(r.duration_minutes ?? 0) : DEFAULT_MINUTES;
    const start = cursor;
    cursor += minutes * 60_000;
    const due = dueInstant(r.deadline);
    return [r.id, new Date(start).toISOString(), new Date(cursor).toISOString(), due !== null && due.getTime() < cursor ? 1 : 0];
  });
  const statements = estimateStatements(userId, values, now.toISOString());
  if (statements.length) await transaction(statements);
  try {
    await checkAndEmitStockLow(userId);
  } catch (error) {
    console.error("checkAndEmitStockLow failed:", error);
  }
  return statements.length;
}

/** Moves a row to a new position, shifting the rows between; false when nothing moved. */
export async function moveQueueItem(userId: string, rowId: string, newPosition: number, now: Date = new Date()): Promise<boolean> {
  if (!Number.isInteger(newPosition) || newPosition < 0) throw new Error(`Not a queue position: ${newPosition}`);
  await requireModuleLevel(userId, "schedule", "edit");
  const rows = await query<{ position: number }>("SELECT position FROM print_queue WHERE id = ? AND user_id = ?", [rowId, userId]);
  if (!rows[0]) return false;
  const old = Number(rows[0].position ?? 0);
  if (old === newPosition) return false;
  const at = now.toISOString();
  const shift: TransactionStatement =
    newPosition < old
      ? {
          sql: "UPDATE print_queue SET position = position + 1, updated_at = ? WHERE user_id = ? AND id <> ? AND position >= ? AND position < ?",
          params: [at, userId, rowId, newPosition, old],
        }
      : {
          sql: "UPDATE print_queue SET position = position - 1, updated_at = ? WHERE user_id = ? AND id <> ? AND position > ? AND position <= ?",
          params: [at, userId, rowId, old, newPosition],
        };
  await transaction([shift, { sql: "UPDATE print_queue SET position = ?, updated_at = ? WHERE id = ? AND user_id = ?", params: [newPosition, at, rowId, userId] }]);
  await recalculateQueueEstimates(userId, now);
  return true;
}

/** Positions 0, 1, 2 … in the order shown (adjusted priority). */
export async function resetQueueOrder(userId: string, now: Date = new Date()): Promise<void> {
  await requireModuleLevel(userId, "schedule", "edit");
  const rows = await loadQueue(userId);
  const at = now.toISOString();
  if (rows.length === 0) return;
  await transaction(
    rows.map((r, i) => ({ sql: "UPDATE print_queue SET position = ?, updated_at = ? WHERE id = ? AND user_id = ?", params: [i, at, r.id, userId] })),
  );
}
