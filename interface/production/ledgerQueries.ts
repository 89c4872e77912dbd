// Reading the movement ledger: filtered pages, an item's history and its balances. Every read is
// limited to the caller's account.
import { query } from "../shell/data/db";
import { effectSql, movementWhere, roundQuantity, type MovementFilter, type MovementRecord, type MovementType } from "./movementRules";

type Row = Record<string, unknown>;
const textOrNull = (value: unknown) => (value === null || value === undefined ? null : String(value));

export const toMovementRecord = (r: Row): MovementRecord => ({
  id: String(r.id), timestamp: String(r.created_at), movementType: r.movement_type as MovementType, itemId: String(r.item_id),
  quantity: Number(r.quantity), unitCost: Number(r.unit_cost ?? 0),
  sourceWarehouseId: textOrNull(r.source_warehouse_id), destWarehouseId: textOrNull(r.dest_warehouse_id),
  documentRef: textOrNull(r.document_ref), printJobRef: textOrNull(r.print_job_ref),
  userId: String(r.user_id), notes: textOrNull(r.notes),
});

// Database time and ISO time sort differently as text, hence julianday; rowid keeps
// movements of the same second in the order they were written.
export const NEWEST_FIRST = "ORDER BY julianday(created_at) DESC, rowid DESC";

const wholeFrom = (value: number, name: string) => {
  if (!Number.isInteger(value) || value < 1) throw new Error(`${name} must be a whole number from 1`);
};

export async function queryMovements(currentUserId: string, filter: MovementFilter = {}, page = 1, pageSize = 100) {
  wholeFrom(page, "The page");
  wholeFrom(pageSize, "The page size");
  const where = movementWhere(currentUserId, filter);
  const counted = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM movement_ledger WHERE ${where.sql}`, where.params);
  const total = Number(counted[0]?.n ?? 0);
  const rows = await query(`SELECT * FROM movement_ledger WHERE ${where.sql} ${NEWEST_FIRST} LIMIT ? OFFSET ?`,
    [...where.params, pageSize, (page - 1) * pageSize]);
  return { items: rows.map(toMovementRecord), total, page, pageSize, totalPages: Math.ceil(total / pageSize) };
}

/** The item's newest movements in this account. */
export async function getItemMovements(userId: string, itemId: string, limit = 50): Promise<MovementRecord[]> {
  wholeFrom(limit, "The limit");
  const rows = await query(`SELECT * FROM movement_ledger WHERE +user_id = ? AND item_id = ? ${NEWEST_FIRST} LIMIT ?`, [userId, itemId, limit]);
  return rows.map(toMovementRecord);
}

// "+user_id" keeps SQLite off the account index: without gathered statistics it would take that
// one and walk every movement of the account, where the item index reaches only the item's rows.
export const ITEM_BALANCE_SQL = `SELECT SUM(${effectSql()}) AS balance FROM movement_ledger WHERE +user_id = ? AND item_id = ?`;

/** The item's balance over all warehouses of this account, or in one warehouse when named. */
export async function getItemBalance(userId: string, itemId: string, warehouseId?: string): Promise<number> {
  if (warehouseId) {
    const found = (await getItemWarehouseBalances(userId, itemId)).find((b) => b.warehouseId === warehouseId);
    return found?.balance ?? 0;
  }
  const rows = await query<{ balance: number | null }>(ITEM_BALANCE_SQL, [userId, itemId]);
  return roundQuantity(Number(rows[0]?.balance ?? 0));
}

export interface WarehouseBalance {
  /** null holds the movements that name no warehouse. */
  warehouseId: string | null;
  balance: number;
}

// Which warehouse a movement that is not a transfer changes: the destination for what comes in,
// the source for what goes out, the other one when only one is given.
const EFFECT = effectSql();
const WAREHOUSE_OF = `CASE WHEN ${EFFECT} >= 0 THEN COALESCE(dest_warehouse_id, source_warehouse_id)
  ELSE COALESCE(source_warehouse_id, dest_warehouse_id) END`;

export const WAREHOUSE_BALANCES_SQL = `SELECT warehouse_id, SUM(delta) AS balance FROM (
    SELECT CASE WHEN movement_type = 'transfer' THEN source_warehouse_id ELSE ${WAREHOUSE_OF} END AS warehouse_id,
           CASE WHEN movement_type = 'transfer' THEN -quantity ELSE ${EFFECT} END AS delta
      FROM movement_ledger WHERE +user_id = ? AND item_id = ?
    UNION ALL
    SELECT dest_warehouse_id, quantity FROM movement_ledger WHERE +user_id = ? AND item_id = ? AND movement_type = 'transfer'
  ) GROUP BY warehouse_id ORDER BY warehouse_id`;

/** The item's balance per warehouse; a transfer takes its quantity from the source into the destination. */
export async function getItemWarehouseBalances(userId: string, itemId: string): Promise<WarehouseBalance[]> {
  const rows = await query<{ warehouse_id: string | null; balance: number }>(
    WAREHOUSE_BALANCES_SQL, [userId, itemId, userId, itemId]);
  return rows.map((r) => ({ warehouseId: textOrNull(r.warehouse_id), balance: roundQuantity(Number(r.balance)) }));
}
