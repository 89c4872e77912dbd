// Pieces received into stock: the stock row at the weighted cost, its production
// output movement and the caller's status change in one transaction. A print job's
// pieces are received once, whichever way (stock or post-production) they come.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type TransactionStatement } from "../shell/data/db";
import { weightedUnitCost } from "./printJobRules";
import { prepareMovement } from "./stockLedger";

export interface Receipt {
  modelId: string;
  quantity: number;
  unitCost: number;
  printJobId: string | null;
  notes: string;
  shelfLocation?: string | null;
  /** Only for a new stock row. */
  unitPrice?: number;
}

export class ChangedMeanwhile extends Error {}

/** Pieces of the job already received into stock (its production output movements). */
export async function receivedForJob(userId: string, printJobId: string | null, modelId: string): Promise<number> {
  if (!printJobId) return 0;
  const [row] = await query<{ n: number }>(
    "SELECT COALESCE(SUM(quantity), 0) AS n FROM movement_ledger WHERE user_id = ? AND print_job_ref = ? AND item_id = ? AND movement_type = 'production_output'",
    [userId, printJobId, modelId],
  );
  return Number(row?.n ?? 0);
}

/**
 * Runs `guard` (a status change that names the current status, so a second click changes
 * nothing), then receives what the job has not yet received. Answers the pieces received;
 * throws ChangedMeanwhile when the guard or the stock row no longer matches.
 */
export async function receiveIntoStock(userId: string, receipt: Receipt, guard: TransactionStatement, after: TransactionStatement[] = []): Promise<number> {
  const pieces = Math.max(0, receipt.quantity - (await receivedForJob(userId, receipt.printJobId, receipt.modelId)));
  const statements: TransactionStatement[] = [guard];
  const mustChange = new Set([0]);
  if (pieces > 0) {
    const [stock] = await query<{ id: string; quantity: number; unit_cost: number }>(
      "SELECT id, quantity, unit_cost FROM stock WHERE user_id = ? AND model_id = ?", [userId, receipt.modelId]);
    if (stock) {
      // The row must still hold what the average was computed from. Pieces already lying on a
      // shelf keep it: a shelf typed for the new ones names the row's place only when it has none
      // (or nothing on it); the movement's notes keep the typed shelf either way.
      statements.push({
        sql: `UPDATE stock SET quantity = ?, unit_cost = ?,
                shelf_location = CASE WHEN quantity > 0 AND TRIM(COALESCE(shelf_location, '')) <> '' THEN shelf_location ELSE COALESCE(?, shelf_location) END,
                updated_at = datetime('now') WHERE id = ? AND user_id = ? AND quantity = ? AND unit_cost = ?`,
        params: [stock.quantity + pieces, weightedUnitCost(stock.quantity, stock.unit_cost, pieces, receipt.unitCost), receipt.shelfLocation ?? null, stock.id, userId, stock.quantity, stock.unit_cost],
      });
    } else {
      statements.push({
        sql: "INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, shelf_location) VALUES (?, ?, ?, ?, ?, ?, ?)",
        params: [uuidv4(), userId, receipt.modelId, pieces, receipt.unitCost, receipt.unitPrice ?? 0, receipt.shelfLocation ?? null],
      });
    }
    mustChange.add(statements.length - 1);
    const movement = await prepareMovement(userId, {
      movementType: "production_output", itemId: receipt.modelId, quantity: pieces, unitCost: receipt.unitCost,
      printJobRef: receipt.printJobId, notes: receipt.notes,
    });
    statements.push(movement.statement);
    mustChange.add(statements.length - 1);
  }
  statements.push(...after);
  await transaction(statements, (index, result) => {
    if (mustChange.has(index) && result.rowsAffected !== 1) throw new ChangedMeanwhile("printJobs.errors.changedMeanwhile");
  });
  return pieces;
}
