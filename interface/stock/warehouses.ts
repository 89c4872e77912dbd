// The account's warehouses, the stock rows that can move between them, recent
// transfers, and the transfer itself.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type ExecuteResult } from "../shell/data/db";
import { logAudit } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { recordMovement } from "../production/stockLedger";
import { parseDecimal } from "../shell/input";
import { FieldError } from "../shell/components/fieldError";
import { choicesWithStored } from "../shell/components/storedChoices";

export const WAREHOUSE_TYPES = ["finished", "parts", "raw"] as const;

export interface WarehouseRow {
  id: string;
  name: string;
  type: string;
  description: string | null;
  is_default: number;
  active: number;
  items: number;
  [column: string]: unknown;
}

export interface TransferRow {
  id: string;
  model_name: string | null;
  from_name: string | null;
  to_name: string | null;
  quantity: number;
  transferred_at: string;
  [column: string]: unknown;
}

export interface MovableStockRow {
  id: string;
  model_id: string;
  model_name: string | null;
  quantity: number;
  warehouse_id: string | null;
  warehouse_name: string | null;
  shelf_location: string | null;
  [column: string]: unknown;
}

/** The account's warehouses by name, each with its number of stock rows on hand. */
export function listWarehouses(accountId: string): Promise<WarehouseRow[]> {
  return query<WarehouseRow>(
    `SELECT w.id, w.name, w.type, w.description, w.is_default, w.active,
            (SELECT COUNT(*) FROM stock s WHERE s.warehouse_id = w.id AND s.user_id = w.user_id AND s.quantity > 0) AS items
       FROM warehouses w WHERE w.user_id = ? ORDER BY w.name COLLATE NOCASE`,
    [accountId],
  );
}

/** The account's 20 newest transfers with the model and warehouse names. */
export function listRecentTransfers(accountId: string): Promise<TransferRow[]> {
  return query<TransferRow>(
    `SELECT t.id, m.name AS model_name, f.name AS from_name, d.name AS to_name, t.quantity, t.transferred_at
       FROM stock_transfers t
       LEFT JOIN models m ON m.id = t.model_id AND m.user_id = t.user_id
       LEFT JOIN warehouses f ON f.id = t.from_warehouse_id AND f.user_id = t.user_id
       LEFT JOIN warehouses d ON d.id = t.to_warehouse_id AND d.user_id = t.user_id
      WHERE t.user_id = ? ORDER BY julianday(t.transferred_at) DESC, t.rowid DESC LIMIT 20`,
    [accountId],
  );
}

/** The account's stock rows with something on hand, by model name. */
export function listMovableStock(accountId: string): Promise<MovableStockRow[]> {
  return query<MovableStockRow>(
    `SELECT s.id, s.model_id, m.name AS model_name, s.quantity, s.warehouse_id, w.name AS warehouse_name, s.shelf_location
       FROM stock s
       LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
       LEFT JOIN warehouses w ON w.id = s.warehouse_id AND w.user_id = s.user_id
      WHERE s.user_id = ? AND s.quantity > 0 ORDER BY m.name COLLATE NOCASE`,
    [accountId],
  );
}

export interface WarehouseForm {
  name: string;
  type: string;
}

/** The types a warehouse's dialog offers: the known ones, and the stored one when it is none of them (the demonstration farm's "material"). */
export const warehouseTypeChoices = (stored: string | null | undefined): string[] => choicesWithStored(WAREHOUSE_TYPES, stored);

function checkedForm(form: WarehouseForm, editing: WarehouseRow | null): WarehouseForm {
  const name = form.name.trim();
  if (name === "") throw new FieldError("name", "warehouses.errors.nameRequired");
  if (!warehouseTypeChoices(editing?.type).includes(form.type)) throw new FieldError("type", "warehouses.errors.typeInvalid");
  return { name, type: form.type };
}

/** Adds a warehouse (null `editing`) or stores the name and type of the account's own; returns its id. */
export async function saveWarehouse(accountId: string, editing: WarehouseRow | null, form: WarehouseForm, now = new Date()): Promise<string> {
  const { name, type } = checkedForm(form, editing);
  await requireModuleLevel(accountId, "stock", "edit");
  const instant = now.toISOString();
  if (editing) {
    const result = await execute(
      "UPDATE warehouses SET name = ?, type = ?, description = ?, is_default = ?, updated_at = ? WHERE id = ? AND user_id = ?",
      [name, type, editing.description, editing.is_default, instant, editing.id, accountId],
    );
    if (result.rowsAffected !== 1) throw new Error("warehouses.errors.gone");
    void logAudit({ userId: accountId, module: "warehouses", recordId: editing.id, operation: "update",
      changedFields: [{ field: "name", oldValue: editing.name, newValue: name }] });
    return editing.id;
  }
  const id = uuidv4();
  await execute(
    "INSERT INTO warehouses (id, user_id, name, type, description, is_default, created_at, updated_at) VALUES (?, ?, ?, ?, NULL, 0, ?, ?)",
    [id, accountId, name, type, instant, instant],
  );
  void logAudit({ userId: accountId, module: "warehouses", recordId: id, operation: "create",
    changedFields: [{ field: "name", oldValue: null, newValue: name }] });
  return id;
}

/** Deletes the account's warehouse; its stock rows stay, without a warehouse. */
export async function deleteWarehouse(accountId: string, id: string): Promise<void> {
  await requireModuleLevel(accountId, "stock", "edit");
  const result = await execute("DELETE FROM warehouses WHERE id = ? AND user_id = ?", [id, accountId]);
  if (result.rowsAffected !== 1) throw new Error("warehouses.errors.gone");
  void logAudit({ userId: accountId, module: "warehouses", recordId: id, operation: "delete", changedFields: [] });
}

/** The refusal of a transfer as a dictionary key, or null when it can go ahead. */
export function transferRefusal(row: Pick<MovableStockRow, "quantity" | "warehouse_id">, targetId: string | null, quantity: number): string | null {
  if (!targetId) return "warehouses.errors.targetRequired";
  if (targetId === row.warehouse_id) return "warehouses.errors.sameWarehouse";
  if (!Number.isInteger(quantity) || quantity < 1 || quantity > row.quantity) return "warehouses.errors.quantityInvalid";
  // One stock row per model: the part left behind and the part moved could not both have a row.
  if (quantity !== row.quantity) return "warehouses.errors.partialTransfer";
  return null;
}

const expectOne = (result: ExecuteResult) => {
  if (result.rowsAffected !== 1) throw new Error("warehouses.errors.stale");
};

/** Moves the row's stock to the target warehouse in one transaction, then records the movement. */
export async function transferStock(accountId: string, row: MovableStockRow, targetId: string, quantityInput: string | number, now = new Date()): Promise<void> {
  const quantity = parseDecimal(quantityInput, "warehouses.errors.quantityInvalid");
  const refusal = transferRefusal(row, targetId, quantity);
  if (refusal) throw new Error(refusal);
  await requireModuleLevel(accountId, "stock", "edit");
  const instant = now.toISOString();
  // The whole row moves (one row per model): it keeps its cost and price and arrives without a place on a shelf.
  await transaction([
    {
      sql: `UPDATE stock SET warehouse_id = ?, location = NULL, shelf_location = NULL, updated_at = ?
             WHERE id = ? AND user_id = ? AND quantity = ?
               AND EXISTS (SELECT 1 FROM warehouses w WHERE w.id = ? AND w.user_id = ? AND w.active = 1)`,
      params: [targetId, instant, row.id, accountId, row.quantity, targetId, accountId],
    },
    {
      sql: `INSERT INTO stock_transfers (id, user_id, model_id, from_warehouse_id, to_warehouse_id, from_location, to_location, quantity, reason, transferred_at)
            VALUES (?, ?, ?, ?, ?, ?, NULL, ?, NULL, ?)`,
      params: [uuidv4(), accountId, row.model_id, row.warehouse_id, targetId, row.shelf_location, quantity, instant],
    },
  ], (index, result) => {
    if (index === 0) expectOne(result);
  });
  try {
    await recordMovement(accountId, {
      movementType: "transfer", itemId: row.model_id, quantity, sourceWarehouseId: row.warehouse_id, destWarehouseId: targetId, notes: "Transfer",
    });
  } catch {
    // The stock has moved; the journal line is a record of it, not part of it.
  }
}
