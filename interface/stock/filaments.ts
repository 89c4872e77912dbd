// The account's filaments: the list with its newest weighings, saving with the
// purchase's exchange rate and price history, deletion and weighing.
import { v4 as uuidv4 } from "uuid";
import { execute, query, queryPaginated, type PageResult, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { containsAny, searchNeedle } from "../shell/data/textSearch";
import { saveEditedRowWith, type ColumnLabel, type EditedRowSave } from "../shell/data/editedRow";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { logAudit, logAuditBulk } from "../shell/audit/auditLog";
import { changedFields } from "../shell/components/changedFields";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { roundMoney } from "../shell/money";
import { getRateOnOrBefore } from "../finance/fxRates";
import { isSupportedCurrency, todayIso } from "../finance/currencies";
import { recordWeightMeasurement } from "../planning/analytics/reorderSettings";
import type { BulkResult } from "../shell/components/bulkResult";
import { isHexColour, weighingError, type MeasurementRow } from "./filamentRules";
import { checkedFilamentForm, type FilamentForm } from "./filamentForm";

export interface FilamentRow {
  id: string;
  name: string;
  brand: string | null;
  material: string;
  color: string | null;
  weight_initial_g: number;
  weight_current_g: number;
  purchase_price: number;
  purchase_date: string | null;
  notes: string | null;
  color_mode: string;
  color_primary: string | null;
  color_secondary: string | null;
  color_tertiary: string | null;
  is_abrasive: number;
  requires_drying: number;
  requires_chamber: number;
  density_g_cm3: number | null;
  diameter_mm: number;
  material_form: string;
  currency: string;
  fx_rate: number | null;
  fx_rate_date: string | null;
  reorder_point_g: number | null;
  cost_per_ml: number | null;
  volume_ml: number | null;
  volume_remaining_ml: number | null;
  resin_type: string | null;
  wash_time_min: number | null;
  cure_time_min: number | null;
  fep_lifetime_ml: number | null;
  created_at: string;
  [column: string]: unknown;
}

const NEWEST_FIRST = " ORDER BY julianday(created_at) DESC, rowid DESC";

/** The account's filaments, newest first, every column (the spreadsheet). */
export function listFilaments(accountId: string): Promise<FilamentRow[]> {
  return query<FilamentRow>(`SELECT * FROM filaments WHERE user_id = ?${NEWEST_FIRST}`, [accountId]);
}

/** The columns of a filament that the list shows; the editor reads the whole row when it opens. */
export type FilamentListRow = Pick<FilamentRow, "id" | "name" | "brand" | "material" | "color" | "color_mode" | "color_primary" | "color_secondary" |
  "color_tertiary" | "weight_initial_g" | "weight_current_g" | "reorder_point_g" | "purchase_price" | "currency" | "is_abrasive" | "requires_drying" |
  "requires_chamber"> & { [column: string]: unknown };
const LIST_COLUMNS = `id, name, brand, material, color, color_mode, color_primary, color_secondary, color_tertiary, weight_initial_g,
  weight_current_g, reorder_point_g, purchase_price, currency, is_abrasive, requires_drying, requires_chamber`;

/** The orders the list's table offers (the price per gram as the page works it out: 0 without a weight); newest first otherwise. */
export const FILAMENT_ORDER: ListOrder = {
  columns: {
    name: textColumn("name"), brand: textColumn("brand"), material: textColumn("material"), weight_current_g: "weight_current_g",
    price_per_gram: "CASE WHEN COALESCE(weight_initial_g, 0) = 0 THEN 0 ELSE COALESCE(purchase_price, 0) * 1.0 / weight_initial_g END",
    measured: "(SELECT MAX(julianday(w.measured_at)) FROM weight_measurements w WHERE w.filament_id = filaments.id)",
  },
  unsorted: "julianday(created_at) DESC, rowid DESC",
};

/**
 * One page of the account's filaments in the table's order; the search keeps those whose name, brand,
 * colour or material contains it, and the count stops past the page.
 */
export function listFilamentsPage(accountId: string, { page = 1, pageSize = 50, search = "", sort = null as ListSort | null } = {}): Promise<PageResult<FilamentListRow>> {
  const needle = searchNeedle(search);
  const found = needle ? containsAny(["name", "brand", "color", "material"], needle) : null;
  const where = ` WHERE user_id = ?${found ? ` AND ${found.sql}` : ""}`;
  const params = [accountId, ...(found?.params ?? [])];
  return queryPaginated<FilamentListRow>(`SELECT ${LIST_COLUMNS} FROM filaments${where}${orderBy(FILAMENT_ORDER, sort)}`, params, page, pageSize, {
    matching: `SELECT 1 FROM filaments${where}`, params,
  });
}

/** The account's filament with every column; null when it is not the account's. */
export async function getFilament(accountId: string, id: string): Promise<FilamentRow | null> {
  const [row] = await query<FilamentRow>("SELECT * FROM filaments WHERE user_id = ? AND id = ?", [accountId, id]);
  return row ?? null;
}

/** The time of each filament's newest weighing, in one grouped read; of those named only when ids are given. */
export async function latestMeasurements(accountId: string, filamentIds?: readonly string[]): Promise<Map<string, string>> {
  if (filamentIds && filamentIds.length === 0) return new Map();
  const only = filamentIds ? ` WHERE w.filament_id IN (${filamentIds.map(() => "?").join(", ")})` : "";
  const rows = await query<{ filament_id: string; last: string }>(
    // The bare column comes from the row that holds the maximum; julianday orders both stored time forms.
    `SELECT w.filament_id, w.measured_at AS last, MAX(julianday(w.measured_at)) AS newest FROM weight_measurements w
       JOIN filaments f ON f.id = w.filament_id AND f.user_id = ?${only}
      GROUP BY w.filament_id`,
    [accountId, ...(filamentIds ?? [])],
  );
  return new Map(rows.map((r) => [r.filament_id, r.last]));
}

/** A filament's newest weighings (one more than shown, so the oldest shown has its before weight). */
export function recentMeasurements(accountId: string, filamentId: string, count = 5): Promise<MeasurementRow[]> {
  return query<MeasurementRow>(
    `SELECT w.id, w.weight_g, w.weight_before_g, w.measured_at, w.notes FROM weight_measurements w
       JOIN filaments f ON f.id = w.filament_id AND f.user_id = ?
      WHERE w.filament_id = ? ORDER BY julianday(w.measured_at) DESC, w.rowid DESC LIMIT ?`,
    [accountId, filamentId, count + 1],
  );
}

const COLUMNS = [
  "name", "brand", "material", "color", "weight_initial_g", "weight_current_g", "purchase_price", "purchase_date", "notes",
  "color_mode", "color_primary", "color_secondary", "color_tertiary", "is_abrasive", "requires_drying", "requires_chamber",
  "density_g_cm3", "diameter_mm", "material_form", "currency", "fx_rate", "fx_rate_date", "cost_per_ml", "volume_ml",
  "volume_remaining_ml", "resin_type", "wash_time_min", "cure_time_min", "fep_lifetime_ml",
] as const;
const FILAMENT_LABELS: Record<string, ColumnLabel> = {
  name: "filaments.name", brand: "filaments.brand", material: "filaments.material", color: "filaments.colorName",
  weight_initial_g: "filaments.weightInitial", weight_current_g: "filaments.weightCurrent", purchase_price: "filaments.price",
  purchase_date: "filaments.purchaseDate", notes: "common.notes", color_mode: "filaments.colorMode", currency: "currencies.label",
  diameter_mm: "filaments.diameter", density_g_cm3: "filaments.density", volume_ml: "filaments.volume",
  volume_remaining_ml: "filaments.volumeRemaining", cost_per_ml: "filaments.costPerMl", resin_type: "filaments.resinType",
  wash_time_min: "filaments.washTime", cure_time_min: "filaments.cureTime", fep_lifetime_ml: "filaments.fepLifetime",
  reorder_point_g: "filaments.reorderPoint", material_form: "filaments.material_form",
};
const AUDITED = ["name", "brand", "material", "weight_initial_g", "weight_current_g", "purchase_price", "purchase_date", "notes",
  "color_mode", "color_primary", "color_secondary", "color_tertiary", "currency"] as const;

/** The rate of the purchase's currency on or before today; refused without one. */
async function purchaseRate(currency: string, now: Date): Promise<{ rate: number; date: string }> {
  const today = todayIso(now);
  if (!isSupportedCurrency(currency)) throw new Error("documents.errors.invalidCurrency");
  const found = await getRateOnOrBefore(currency, today);
  if (!found || !found.rate_mid) throw new Error("currencies.noRate");
  return { rate: found.rate_mid, date: currency === "PLN" ? today : found.rate_date };
}

/** Adds a filament (null `editing`) or stores the account's own; returns its id. */
export async function saveFilament(accountId: string, editing: FilamentRow | null, form: FilamentForm, now = new Date()): Promise<string> {
  const values = checkedFilamentForm(form);
  await requireModuleLevel(accountId, "filaments", "edit");
  const fx = await purchaseRate(values.currency, now);
  const row: Record<(typeof COLUMNS)[number], SqlValue> = { ...values, fx_rate: fx.rate, fx_rate_date: fx.date };
  const instant = now.toISOString();
  if (!editing) {
    const id = uuidv4();
    await execute(
      `INSERT INTO filaments (id, user_id, ${COLUMNS.join(", ")}, reorder_point_g, created_at, updated_at) VALUES (?, ?, ${COLUMNS.map(() => "?").join(", ")}, ?, ?, ?)`,
      [id, accountId, ...COLUMNS.map((c) => row[c]), values.reorder_point_g, instant, instant],
    );
    void logAudit({ userId: accountId, module: "filaments", recordId: id, operation: "create", changedFields: [] });
    return id;
  }
  const statements: TransactionStatement[] = [];
  // The price history row and the change it records land together.
  if (roundMoney(editing.purchase_price) !== values.purchase_price) {
    statements.push({
      sql: `INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value)
            SELECT ?, ?, 'filament', id, 'purchase_price', ?, ? FROM filaments WHERE id = ? AND user_id = ?`,
      params: [uuidv4(), accountId, editing.purchase_price, values.purchase_price, editing.id, accountId],
    });
  }
  // Only what the form changed is written, and only over what its dialog read.
  const save: EditedRowSave = {
    table: "filaments", id: editing.id, accountId, read: editing, next: { ...row, reorder_point_g: values.reorder_point_g },
    stamp: "updated_at", now, gone: "filaments.errors.gone", labels: FILAMENT_LABELS,
  };
  await saveEditedRowWith(save, {
    before: statements,
    check: (_statement, result) => {
      if (result.rowsAffected !== 1) throw new Error("filaments.errors.gone");
    },
  });
  const before = Object.fromEntries(AUDITED.map((c) => [c, editing[c] ?? null]));
  const after = Object.fromEntries(AUDITED.map((c) => [c, row[c] ?? null]));
  void logAudit({ userId: accountId, module: "filaments", recordId: editing.id, operation: "update", changedFields: changedFields(before, after) });
  return editing.id;
}

export async function deleteFilament(accountId: string, id: string): Promise<void> {
  await requireModuleLevel(accountId, "filaments", "edit");
  const result = await execute("DELETE FROM filaments WHERE id = ? AND user_id = ?", [id, accountId]);
  if (result.rowsAffected !== 1) throw new Error("filaments.errors.gone");
  void logAudit({ userId: accountId, module: "filaments", recordId: id, operation: "delete", changedFields: [] });
}

/** Deletes each chosen filament on its own; the counts say how many went, and how many were not there or failed. */
export async function deleteFilaments(accountId: string, ids: readonly string[], log: (...args: unknown[]) => void = console.error): Promise<BulkResult> {
  await requireModuleLevel(accountId, "filaments", "edit");
  const deleted: string[] = [];
  let skipped = 0;
  let failed = 0;
  for (const id of ids) {
    try {
      const result = await execute("DELETE FROM filaments WHERE id = ? AND user_id = ?", [id, accountId]);
      if (result.rowsAffected === 1) deleted.push(id);
      else skipped += 1;
    } catch (error) {
      failed += 1;
      log("delete failed", error);
    }
  }
  if (deleted.length) void logAuditBulk(deleted.map((id) => ({ userId: accountId, module: "filaments", recordId: id, operation: "delete", changedFields: [] })));
  return { success: deleted.length, skipped, failed };
}

/** Records the weighing's after weight as a manual measurement, which becomes the current weight. */
export async function recordWeighing(accountId: string, filament: Pick<FilamentRow, "id">, weightBefore: number, weightAfter: number): Promise<void> {
  const error = weighingError(weightBefore, weightAfter);
  if (error) throw new Error(error);
  await recordWeightMeasurement(accountId, filament.id, weightAfter, "manual", new Date(), weightBefore);
}

export interface PaletteRow {
  id: string;
  name: string;
  mode: string;
  color_primary: string;
  color_secondary: string | null;
  color_tertiary: string | null;
  [column: string]: unknown;
}

export function listPalettes(accountId: string): Promise<PaletteRow[]> {
  return query<PaletteRow>("SELECT id, name, mode, color_primary, color_secondary, color_tertiary FROM color_palettes WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC", [accountId]);
}

export async function savePalette(accountId: string, name: string, colours: { mode: string; primary: string; secondary: string | null; tertiary: string | null }): Promise<string> {
  for (const c of [colours.primary, colours.secondary, colours.tertiary]) if (c !== null && !isHexColour(c)) throw new Error("filaments.errors.colourInvalid");
  const id = uuidv4();
  await execute("INSERT INTO color_palettes (id, user_id, name, mode, color_primary, color_secondary, color_tertiary, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
    [id, accountId, name, colours.mode, colours.primary, colours.secondary, colours.tertiary, new Date().toISOString()]);
  return id;
}

export async function deletePalette(accountId: string, id: string): Promise<void> {
  await execute("DELETE FROM color_palettes WHERE id = ? AND user_id = ?", [id, accountId]);
}
