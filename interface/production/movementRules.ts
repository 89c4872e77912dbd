// What a stock movement is and how it moves a balance; no database here.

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

const isMovementType = (type: unknown): type is MovementType => (movementTypes as readonly unknown[]).includes(type);

/** The sign a movement of this type applies to the balance (a correction carries its own sign). */
export function movementSign(type: string): number {
  if (!isMovementType(type)) throw new Error(`Unknown movement type: ${type}`);
  return SIGNS[type];
}

/** The change a movement makes to its item's balance. */
export function balanceEffect(m: { movementType: string; quantity: number }): number {
  return movementSign(m.movementType) * m.quantity;
}

/**
 * Quantities are grams and pieces; sums of binary fractions drift (0.1 + 0.2 - 0.1 is not 0.2),
 * so a balance is cut to nine decimals, and never reported as -0.
 */
export function roundQuantity(value: number): number {
  return Math.round(value * 1e9) / 1e9 || 0;
}

/** Sum of the effects, as a plain number. */
export function balanceOf(movements: { movementType: string; quantity: number }[]): number {
  return roundQuantity(movements.reduce((sum, m) => sum + balanceEffect(m), 0));
}

/** The same effect as an SQL expression over the columns of `movement_ledger` (alias given). */
export function effectSql(alias = ""): string {
  const col = (name: string) => (alias ? `${alias}.${name}` : name);
  const cases = movementTypes.map((t) => `WHEN '${t}' THEN ${SIGNS[t]}`).join(" ");
  return `((CASE ${col("movement_type")} ${cases} ELSE 0 END) * ${col("quantity")})`;
}

const optionalText = (value: unknown) => value === undefined || value === null || typeof value === "string";

/** Why a movement cannot be recorded, or null when it can. */
export function movementError(input: MovementInput): string | null {
  if (!isMovementType(input?.movementType)) return `Unknown movement type: ${input?.movementType}`;
  if (typeof input.itemId !== "string" || input.itemId.trim() === "") return "A movement needs an item";
  const q = input.quantity;
  if (typeof q !== "number" || !Number.isFinite(q)) return "The quantity must be a number";
  if (input.movementType === "correction" ? q === 0 : q <= 0) {
    return input.movementType === "correction" ? "A correction must change the balance" : "The quantity must be above 0";
  }
  const cost = input.unitCost ?? 0;
  if (typeof cost !== "number" || !Number.isFinite(cost) || cost < 0) return "The unit cost must be a number of 0 or more";
  for (const key of ["sourceWarehouseId", "destWarehouseId", "documentRef", "printJobRef", "notes"] as const) {
    if (!optionalText(input[key])) return `${key} must be a text`;
  }
  if (input.movementType === "transfer") {
    if (!input.sourceWarehouseId || !input.destWarehouseId) return "A transfer needs a source and a destination warehouse";
    if (input.sourceWarehouseId === input.destWarehouseId) return "A transfer needs two different warehouses";
  }
  return null;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
// "2026-02-30" has the right shape but no such day (Date would roll it into March).
const isCalendarDate = (day: string) => {
  const time = new Date(`${day}T00:00:00Z`).getTime();
  return DATE.test(day) && !Number.isNaN(time) && new Date(time).toISOString().slice(0, 10) === day;
};

/**
 * The WHERE clause and its parameters for a filter; dates are whole calendar days. The filter may
 * name an account only when it is the caller's own: movements of other accounts are never read.
 */
export function movementWhere(currentUserId: string, filter: MovementFilter = {}): { sql: string; params: (string | number)[] } {
  if (filter.userId && filter.userId !== currentUserId) throw new Error("Movements of another account cannot be read");
  if (filter.movementType && !isMovementType(filter.movementType)) throw new Error(`Unknown movement type: ${filter.movementType}`);
  // With an item named, the item index is the narrow one; "+" keeps the account index out of the way.
  const parts = [filter.itemId ? "+user_id = ?" : "user_id = ?"];
  const params: (string | number)[] = [currentUserId];
  if (filter.itemId) { parts.push("item_id = ?"); params.push(filter.itemId); }
  if (filter.warehouseId) { parts.push("(source_warehouse_id = ? OR dest_warehouse_id = ?)"); params.push(filter.warehouseId, filter.warehouseId); }
  if (filter.movementType) { parts.push("movement_type = ?"); params.push(filter.movementType); }
  for (const [key, op, shift] of [["dateFrom", ">=", "+0 days"], ["dateTo", "<", "+1 day"]] as const) {
    const day = filter[key];
    if (!day) continue;
    if (!isCalendarDate(day)) throw new Error(`Not a calendar date: ${day}`);
    parts.push(`julianday(created_at) ${op} julianday(?, '${shift}')`);
    params.push(day);
  }
  return { sql: parts.join(" AND "), params };
}
