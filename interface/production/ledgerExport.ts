// The movement ledger as a spreadsheet, with the same filter as the movements list.
import { query } from "../shell/data/db";
import { exportToExcel, type ExportOptions, type SheetRow } from "../shell/spreadsheet/exportWorkbook";
import { NEWEST_FIRST, toMovementRecord } from "./ledgerQueries";
import { movementWhere, type MovementFilter, type MovementRecord } from "./movementRules";

export const MOVEMENT_EXPORT_LIMIT = 50_000;
const WIDTHS = [20, 20, 20, 12, 14, 20, 20, 20, 30];

export function movementExportRow(m: MovementRecord): SheetRow {
  return {
    "Data": m.timestamp,
    "Typ": m.movementType,
    "Pozycja": m.itemId,
    "Ilość": m.quantity,
    "Koszt jedn.": m.unitCost,
    "Magazyn źródłowy": m.sourceWarehouseId ?? "",
    "Magazyn docelowy": m.destWarehouseId ?? "",
    "Dokument": m.documentRef ?? "",
    "Notatki": m.notes ?? "",
  };
}

/** The newest matching movements as sheet rows, and how many matched in all. */
export async function movementExportRows(currentUserId: string, filter: MovementFilter = {}) {
  const where = movementWhere(currentUserId, filter);
  const counted = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM movement_ledger WHERE ${where.sql}`, where.params);
  const rows = await query(`SELECT * FROM movement_ledger WHERE ${where.sql} ${NEWEST_FIRST} LIMIT ?`,
    [...where.params, MOVEMENT_EXPORT_LIMIT]);
  return { rows: rows.map((r) => movementExportRow(toMovementRecord(r))), total: Number(counted[0]?.n ?? 0) };
}

/**
 * Writes the workbook. The result says how many rows it holds out of how many matched, so a
 * page can tell the user when the limit cut the list short; `fileName` is null when the user
 * cancelled the save, which is no success.
 */
export async function exportMovements(currentUserId: string, filter: MovementFilter = {}, options: ExportOptions = {}) {
  const { rows, total } = await movementExportRows(currentUserId, filter);
  const fileName = await exportToExcel("movement_ledger", "Ruchy magazynowe", rows, WIDTHS, options);
  return { fileName, written: rows.length, total };
}
