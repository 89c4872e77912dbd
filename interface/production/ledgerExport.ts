// The movement ledger as a spreadsheet, with the same filter as the movements list: dates as
// date cells, items and warehouses by name, types and headers in the interface's language.
import { query } from "../shell/data/db";
import { timeCell } from "../shell/spreadsheet/dateCells";
import { exportToExcel, type ExportOptions, type SheetRow } from "../shell/spreadsheet/exportWorkbook";
import { NEWEST_FIRST, toMovementRecord } from "./ledgerQueries";
import { ledgerNames, type LedgerNames } from "./ledgerNames";
import { movementWhere, type MovementFilter, type MovementRecord } from "./movementRules";

export const MOVEMENT_EXPORT_LIMIT = 50_000;
const WIDTHS = [20, 20, 20, 12, 14, 20, 20, 20, 30];

type Translate = (key: string) => string;

export function movementExportRow(m: MovementRecord, names: LedgerNames, t: Translate): SheetRow {
  const warehouse = (id: string | null) => (id ? names.warehouses.get(id) ?? id : "");
  return {
    [t("common.date")]: timeCell(m.timestamp),
    [t("movementLedgerPage.type")]: t(`movementLedgerPage.type_${m.movementType}`),
    // An item deleted since keeps its id: the movement still names what it moved.
    [t("movementLedgerPage.item")]: names.items.get(m.itemId) ?? m.itemId,
    [t("movementLedgerPage.quantity")]: m.quantity,
    [t("stock.unitCost")]: m.unitCost,
    [t("movementLedgerPage.source")]: warehouse(m.sourceWarehouseId),
    [t("movementLedgerPage.dest")]: warehouse(m.destWarehouseId),
    [t("movementLedgerPage.document")]: m.documentRef ?? "",
    [t("common.notes")]: m.notes ?? "",
  };
}

/** The newest matching movements as sheet rows, and how many matched in all. */
export async function movementExportRows(currentUserId: string, filter: MovementFilter, t: Translate) {
  const where = movementWhere(currentUserId, filter);
  const counted = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM movement_ledger WHERE ${where.sql}`, where.params);
  const rows = await query(`SELECT * FROM movement_ledger WHERE ${where.sql} ${NEWEST_FIRST} LIMIT ?`,
    [...where.params, MOVEMENT_EXPORT_LIMIT]);
  const movements = rows.map(toMovementRecord);
  const names = await ledgerNames(currentUserId, movements);
  return { rows: movements.map((m) => movementExportRow(m, names, t)), total: Number(counted[0]?.n ?? 0) };
}

/**
 * Writes the workbook. The result says how many rows it holds out of how many matched, so a
 * page can tell the user when the limit cut the list short; `fileName` is null when the user
 * cancelled the save, which is no success.
 */
export async function exportMovements(currentUserId: string, filter: MovementFilter, t: Translate, options: ExportOptions = {}) {
  const { rows, total } = await movementExportRows(currentUserId, filter, t);
  const fileName = await exportToExcel("movement_ledger", t("movementLedgerPage.sheetTitle"), rows, WIDTHS, options);
  return { fileName, written: rows.length, total };
}
