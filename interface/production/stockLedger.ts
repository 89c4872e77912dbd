// Append-only journal of stock movements. Balances are derived from the rows,
// never stored; a mistake is undone by a correction, never by an edit.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../shell/data/db";

export const movementTypes = [
  "receipt", "release", "internal_consumption", "transfer", "consumption", "production_output", "sale", "correction",
] as const;
export type MovementType = (typeof movementTypes)[number];

const SIGNS: Record<MovementType, number> = {
  receipt: 1, release: -1, internal_consumption: -1, transfer: 0,
  consumption: -1, production_output: 1, sale: -1, correction: 1,
};

export interface MovementInput {
  movementType: MovementType;
  itemId: string;
  quantity: number;
  unitCost?: number | null;
  sourceWarehouseId?: string | null;
  destWarehouseId?: string | null;
  documentRef?: string | null;
  printJobRef?: string | null;
  notes?: string | null;
}

export interface MovementRecord {
  id: string; timestamp: string; movementType: MovementType; itemId: string; quantity: number; unitCost: number;
  sourceWarehouseId: string | null; destWarehouseId: string | null; documentRef: string | null;
  printJobRef: string | null; userId: string; notes: string | null;
}

export interface MovementFilter {
  itemId?: string; warehouseId?: string; movementType?: MovementType; userId?: string; dateFrom?: string; dateTo?: string;
}

/** The sign a movement of this type applies to the balance (a correction carries its own sign). */
export function movementSign(type: string): number {
  if (!(movementTypes as readonly string[]).includes(type)) throw new Error(`Unknown movement type: ${type}`);
  return SIGNS[type as MovementType];
}

/** The change a movement makes to its item's balance. */
export function balanceEffect(m: { movementType: string; quantity: number }): number {
  return movementSign(m.movementType) * m.quantity;
}

/** Sum of the effects, as a plain number (never -0). */
export function balanceOf(movements: { movementType: string; quantity: number }[]): number {
  return movements.reduce((sum, m) => sum + balanceEffect(m), 0) || 0;
}

/** Why a movement cannot be recorded, or null when it can. */
export function movementError(input: MovementInput): string | null {
  if (!(movementTypes as readonly string[]).includes(input?.movementType)) return `Unknown movement type: ${input?.movementType}`;
  if (typeof input.itemId !== "string" || input.itemId.trim() === "") return "A movement needs an item";
  const q = input.quantity;
  if (typeof q !== "number" || !Number.isFinite(q)) return "The quantity must be a number";
  if (input.movementType === "correction" ? q === 0 : q <= 0) {
    return input.movementType === "correction" ? "A correction must change the balance" : "The quantity must be above 0";
  }
  const cost = input.unitCost ?? 0;
  if (typeof cost !== "number" || !Number.isFinite(cost) || cost < 0) return "The unit cost must be a number of 0 or more";
  if (input.movementType === "transfer") {
    if (!input.sourceWarehouseId || !input.destWarehouseId) return "A transfer needs a source and a destination warehouse";
    if (input.sourceWarehouseId === input.destWarehouseId) return "A transfer needs two different warehouses";
  }
  return null;
}

async function checkWarehouses(userId: string, ids: (string | null | undefined)[]): Promise<void> {
  for (const id of new Set(ids.filter((w): w is string => !!w))) {
    const rows = await query("SELECT 1 FROM warehouses WHERE id = ? AND user_id = ?", [id, userId]);
    if (rows.length === 0) throw new Error(`Warehouse not found: ${id}`);
  }
}

export async function recordMovement(userId: string, input: MovementInput): Promise<string> {
  const error = movementError(input);
  if (error) throw new Error(error);
  await checkWarehouses(userId, [input.sourceWarehouseId, input.destWarehouseId]);
  const id = uuidv4();
  await execute(
    `INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, unit_cost, source_warehouse_id,
       dest_warehouse_id, document_ref, print_job_ref, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))`,
    [id, userId, input.movementType, input.itemId, input.quantity, input.unitCost ?? 0, input.sourceWarehouseId ?? null,
      input.destWarehouseId ?? null, input.documentRef ?? null, input.printJobRef ?? null, input.notes ?? null],
  );
  return id;
}

/** Records the correction that undoes a movement; a movement is undone once. */
export async function reverseMovement(userId: string, movementId: string, reason: string): Promise<string> {
  const rows = await query<{ movement_type: string; quantity: number }>(
    "SELECT movement_type, quantity FROM movement_ledger WHERE id = ? AND user_id = ?", [movementId, userId]);
  if (rows.length === 0) throw new Error(`Original movement not found: ${movementId}`);
  const effect = balanceEffect({ movementType: rows[0].movement_type, quantity: Number(rows[0].quantity) });
  if (effect === 0) throw new Error("A transfer does not change the balance; record the opposite transfer instead");
  const id = uuidv4();
  // One statement, so two reversals at once cannot both pass the check.
  const result = await execute(
    `INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity, unit_cost, source_warehouse_id,
       dest_warehouse_id, document_ref, print_job_ref, notes, created_at)
     SELECT ?, ?, 'correction', item_id, ?, unit_cost, source_warehouse_id, dest_warehouse_id, id, print_job_ref, ?, datetime('now')
       FROM movement_ledger o WHERE o.id = ? AND o.user_id = ? AND NOT EXISTS (
         SELECT 1 FROM movement_ledger c WHERE c.user_id = o.user_id AND c.movement_type = 'correction' AND c.document_ref = o.id)`,
    [id, userId, -effect, reason, movementId, userId],
  );
  if (result.rowsAffected !== 1) throw new Error(`Movement already reversed: ${movementId}`);
  return id;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** The WHERE clause and its parameters for a filter; dates are whole calendar days. */
export function movementWhere(currentUserId: string, filter: MovementFilter = {}): { sql: string; params: SqlValue[] } {
  const parts = ["user_id = ?"];
  const params: SqlValue[] = [filter.userId || currentUserId];
  if (filter.itemId) { parts.push("item_id = ?"); params.push(filter.itemId); }
  if (filter.warehouseId) { parts.push("(source_warehouse_id = ? OR dest_warehouse_id = ?)"); params.push(filter.warehouseId, filter.warehouseId); }
  if (filter.movementType) { parts.push("movement_type = ?"); params.push(filter.movementType); }
  for (const [key, op, shift] of [["dateFrom", ">=", "+0 days"], ["dateTo", "<", "+1 day"]] as const) {
    const day = filter[key];
    if (!day) continue;
    if (!DATE.test(day)) throw new Error(`Not a calendar date: ${day}`);
    parts.push(`julianday(created_at) ${op} julianday(?, '${shift}')`);
    params.push(day);
  }
  return { sql: parts.join(" AND "), params };
}

type Row = Record<string, unknown>;
const toRecord = (r: Row): MovementRecord => ({
  id: String(r.id), timestamp: String(r.created_at), movementType: r.movement_type as MovementType, itemId: String(r.item_id),
  quantity: Number(r.quantity), unitCost: Number(r.unit_cost ?? 0),
  sourceWarehouseId: (r.source_warehouse_id as string) ?? null, destWarehouseId: (r.dest_warehouse_id as string) ?? null,
  documentRef: (r.document_ref as string) ?? null, printJobRef: (r.print_job_ref as string) ?? null,
  userId: String(r.user_id), notes: (r.notes as string) ?? null,
});
const NEWEST_FIRST = "ORDER BY julianday(created_at) DESC, rowid DESC";

export async function queryMovements(currentUserId: string, filter: MovementFilter = {}, page = 1, pageSize = 100) {
  if (!Number.isInteger(page) || page < 1 || !Number.isInteger(pageSize) || pageSize < 1) throw new Error("Page and page size must be whole numbers from 1");
  const where = movementWhere(currentUserId, filter);
  const counted = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM movement_ledger WHERE ${where.sql}`, where.params);
  const total = Number(counted[0]?.n ?? 0);
  const rows = await query(`SELECT * FROM movement_ledger WHERE ${where.sql} ${NEWEST_FIRST} LIMIT ? OFFSET ?`,
    [...where.params, pageSize, (page - 1) * pageSize]);
  return { items: rows.map(toRecord), total, page, pageSize, totalPages: Math.ceil(total / pageSize) };
}

/** The item's newest movements in this account. */
export async function getItemMovements(userId: string, itemId: string, limit = 50): Promise<MovementRecord[]> {
  const rows = await query(`SELECT * FROM movement_ledger WHERE user_id = ? AND item_id = ? ${NEWEST_FIRST} LIMIT ?`, [userId, itemId, limit]);
  return rows.map(toRecord);
}

/** The item's balance over all warehouses of this account. */
export async function getItemBalance(userId: string, itemId: string): Promise<number> {
  const rows = await query<{ movement_type: string; quantity: number }>(
    "SELECT movement_type, quantity FROM movement_ledger WHERE user_id = ? AND item_id = ?", [userId, itemId]);
  return balanceOf(rows.map((r) => ({ movementType: r.movement_type, quantity: Number(r.quantity) })));
}
