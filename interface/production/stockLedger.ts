// Append-only journal of stock movements. Balances are derived from the rows,
// never stored; a mistake is undone by a correction, never by an edit.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { effectSql, movementError, type MovementInput } from "./movementRules";

export * from "./movementRules";
export * from "./ledgerQueries";
export * from "./ledgerExport";
export * from "./ledgerNames";

const COLUMNS = `id, user_id, movement_type, item_id, quantity, unit_cost, source_warehouse_id, dest_warehouse_id,
  document_ref, print_job_ref, notes, created_at`;

const ITEM_OWNED = "(EXISTS (SELECT 1 FROM models WHERE id = ? AND user_id = ?) OR EXISTS (SELECT 1 FROM filaments WHERE id = ? AND user_id = ?))";
const WAREHOUSE_OWNED = "(? IS NULL OR EXISTS (SELECT 1 FROM warehouses WHERE id = ? AND user_id = ?))";

const GUARD = `${ITEM_OWNED} AND ${WAREHOUSE_OWNED} AND ${WAREHOUSE_OWNED}`;
const guardParams = (userId: string, input: MovementInput): SqlValue[] => {
  const source = input.sourceWarehouseId || null;
  const dest = input.destWarehouseId || null;
  return [input.itemId, userId, input.itemId, userId, source, source, userId, dest, dest, userId];
};

// The ownership checks sit in the INSERT itself, so an item or warehouse removed a moment
// earlier cannot slip in between a check and the write.
function guardedInsert(id: string, userId: string, input: MovementInput): TransactionStatement {
  const params: SqlValue[] = [
    id, userId, input.movementType, input.itemId, input.quantity, input.unitCost ?? 0,
    input.sourceWarehouseId || null, input.destWarehouseId || null,
    input.documentRef ?? null, input.printJobRef ?? null, input.notes ?? null, ...guardParams(userId, input),
  ];
  return {
    sql: `INSERT INTO movement_ledger (${COLUMNS}) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now') WHERE ${GUARD}`,
    params,
  };
}

/** Names the first reference of the input that is not this account's. */
async function ownershipError(userId: string, input: MovementInput): Promise<string> {
  const item = await query(
    "SELECT 1 FROM models WHERE id = ? AND user_id = ? UNION ALL SELECT 1 FROM filaments WHERE id = ? AND user_id = ?",
    [input.itemId, userId, input.itemId, userId]);
  if (item.length === 0) return `Item not found: ${input.itemId}`;
  for (const w of [input.sourceWarehouseId, input.destWarehouseId]) {
    if (!w) continue;
    const rows = await query("SELECT 1 FROM warehouses WHERE id = ? AND user_id = ?", [w, userId]);
    if (rows.length === 0) return `Warehouse not found: ${w}`;
  }
  return "The movement was not recorded";
}

function checkedInput(input: MovementInput): void {
  const error = movementError(input);
  if (error) throw new Error(error);
}

/** Inserts one movement of an item (a model or filament) of this account; returns its id. */
export async function recordMovement(userId: string, input: MovementInput): Promise<string> {
  checkedInput(input);
  const id = uuidv4();
  const insert = guardedInsert(id, userId, input);
  const result = await execute(insert.sql, insert.params);
  if (result.rowsAffected !== 1) throw new Error(await ownershipError(userId, input));
  return id;
}

/**
 * The movement as a statement for the caller's own `transaction`, so that a stock change and its
 * movement land together. The references are checked now; the statement repeats the check and
 * then affects no row, which the caller sees in its result's `rowsAffected`.
 */
export async function prepareMovement(userId: string, input: MovementInput): Promise<{ id: string; statement: TransactionStatement }> {
  checkedInput(input);
  const id = uuidv4();
  const owned = await query(`SELECT 1 AS ok WHERE ${GUARD}`, guardParams(userId, input));
  if (owned.length === 0) throw new Error(await ownershipError(userId, input));
  return { id, statement: guardedInsert(id, userId, input) };
}

// A correction that points at another movement of the account is a reversal.
const IS_REVERSAL = (alias: string) => `(${alias}.movement_type = 'correction' AND EXISTS (
  SELECT 1 FROM movement_ledger p WHERE p.id = ${alias}.document_ref AND p.user_id = ${alias}.user_id))`;

/**
 * Records the correction that undoes a movement. A movement is undone once; a transfer (no change
 * to the balance) and a reversal itself are not undone this way: a new movement says what is meant.
 */
export async function reverseMovement(userId: string, movementId: string, reason: string): Promise<string> {
  if (typeof reason !== "string" || reason.trim() === "") throw new Error("A reversal needs a reason");
  const id = uuidv4();
  // One statement, so two reversals at once cannot both pass the checks.
  const result = await execute(
    `INSERT INTO movement_ledger (${COLUMNS})
     SELECT ?, o.user_id, 'correction', o.item_id, -${effectSql("o")}, COALESCE(o.unit_cost, 0), o.source_warehouse_id,
            o.dest_warehouse_id, o.id, o.print_job_ref, ?, datetime('now')
       FROM movement_ledger o
      WHERE o.id = ? AND o.user_id = ? AND o.movement_type <> 'transfer' AND NOT ${IS_REVERSAL("o")}
        AND NOT EXISTS (SELECT 1 FROM movement_ledger c WHERE +c.user_id = o.user_id AND c.item_id = o.item_id
                          AND c.movement_type = 'correction' AND c.document_ref = o.id)`,
    [id, reason, movementId, userId],
  );
  if (result.rowsAffected === 1) return id;
  const rows = await query<{ movement_type: string; reversal: number }>(
    `SELECT o.movement_type, ${IS_REVERSAL("o")} AS reversal FROM movement_ledger o WHERE o.id = ? AND o.user_id = ?`,
    [movementId, userId]);
  if (rows.length === 0) throw new Error(`Original movement not found: ${movementId}`);
  if (rows[0].movement_type === "transfer") throw new Error("A transfer does not change the balance; record the opposite transfer instead");
  if (Number(rows[0].reversal) === 1) throw new Error("A reversal cannot be reversed; record a new movement instead");
  throw new Error(`Movement already reversed: ${movementId}`);
}
