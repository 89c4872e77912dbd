// From sheet records to rows of the account's tables. Pure: the database work is in runImport.
import { roundMoney } from "../money";
import { textTooLong } from "../textBounds";
import { convertField, pickField } from "./cells";
import { readNozzleCell } from "./nozzleCell";
import type { ImportIssue, ImportSchema, SheetRecord } from "./types";

export interface NumberedRecord {
  /** The record's row in the sheet (the header is row 1). */
  rowNumber: number;
  record: SheetRecord;
}

export type FieldValues = Record<string, string | number | null>;

export interface MappedRow {
  rowNumber: number;
  values: FieldValues;
  /** Fields whose cell held a value (as opposed to taking the default). */
  present: Set<string>;
}

export interface MappedRecords {
  rows: MappedRow[];
  skipped: number;
  errors: ImportIssue[];
}

const isBlank = (v: unknown) => v === null || v === undefined || v === "";

/** Maps every record; a bad record is reported with its sheet row and left out, the rest go on. */
export function mapRecords(schema: ImportSchema, records: readonly NumberedRecord[]): MappedRecords {
  const out: MappedRecords = { rows: [], skipped: 0, errors: [] };
  for (const { rowNumber, record } of records) {
    const values: FieldValues = {};
    const present = new Set<string>();
    const unreadable: ImportIssue[] = [];
    let meaningful = false;
    for (const field of schema.fields) {
      const raw = pickField(record, field.aliases);
      const converted = convertField(field, raw);
      if (!converted.ok) {
        unreadable.push({ key: converted.reason, params: { value: String(raw), field: field.key } });
        values[field.key] = null;
        continue;
      }
      // Too long is refused with the row, after the row's other checks.
      const tooLong = typeof converted.value === "string" ? textTooLong(field.key, converted.value) : null;
      if (tooLong) unreadable.push(tooLong);
      values[field.key] = converted.value;
      if (!isBlank(raw)) present.add(field.key);
      if (!isBlank(converted.value) && converted.value !== (field.default ?? null)) meaningful = true;
    }
    if (!meaningful && unreadable.length === 0) {
      out.skipped += 1;
      continue;
    }
    const missing = schema.fields.find((field) => field.required && isBlank(values[field.key]));
    if (missing) {
      out.errors.push({ key: "common.importMissingField", params: { row: rowNumber, field: missing.key } });
      out.skipped += 1;
      continue;
    }
    if (unreadable.length > 0) {
      out.errors.push({ key: "common.importUnreadableRow", params: { row: rowNumber }, parts: unreadable });
      out.skipped += 1;
      continue;
    }
    out.rows.push({ rowNumber, values, present });
  }
  return out;
}

const money = (v: string | number | null, fallback: number) => (typeof v === "number" ? roundMoney(v) : fallback);
const num = (v: string | number | null, fallback: number) => (typeof v === "number" ? v : fallback);
const text = (v: string | number | null, fallback: string | null = null) => (v === null ? fallback : String(v));

type Columns = Record<string, string | number | null>;

const columnsBySchema: Record<string, (row: MappedRow) => Columns> = {
  filaments: ({ values: v, present }) => {
    const initial = num(v.weight_initial_g, 1000);
    return {
      name: text(v.name), brand: text(v.brand), material: text(v.material, "PLA"), color: text(v.color),
      weight_initial_g: initial,
      // A spool without its current weight is taken as full, not as 1000 g.
      weight_current_g: present.has("weight_current_g") ? num(v.weight_current_g, initial) : initial,
      purchase_price: money(v.purchase_price, 0), purchase_date: text(v.purchase_date), notes: text(v.notes),
      color_mode: "solid", color_primary: text(v.color_primary, "#f2b84a"),
    };
  },
  printers: ({ values: v }) => {
    const nozzle = typeof v.nozzle === "string" ? readNozzleCell(v.nozzle) : null;
    return {
      name: text(v.name), brand: text(v.brand), model: text(v.model), power_w: num(v.power_w, 250),
      status: text(v.status, "free"), notes: text(v.notes),
      total_print_hours: num(v.total_print_hours, 0),
      nozzle_diameter_mm: nozzle?.diameterMm ?? 0.4, nozzle_material: nozzle?.material ?? "brass",
      location: text(v.location), serial_number: text(v.serial_number),
    };
  },
  models: ({ values: v }) => ({
    name: text(v.name), sku: text(v.sku), category: text(v.category), description: text(v.description),
    default_price: money(v.default_price, 0), notes: text(v.notes),
  }),
  orders: ({ values: v }) => ({
    order_number: text(v.order_number), customer_name: text(v.customer_name), customer_contact: text(v.customer_contact),
    status: text(v.status, "new"), priority: text(v.priority, "normal"), total_amount: money(v.total_amount, 0),
    due_date: text(v.due_date), notes: text(v.notes),
  }),
};

// What makes a sheet row the same as a row the account already has: the names or keys the
// page shows it by (compared without case and surrounding blanks). Such a row is skipped (and
// said so), so that importing a list twice never doubles its stock, machines, models or orders.
const lower = (v: unknown) => (v === null || v === undefined ? "" : String(v).trim().toLowerCase());
const keyed = (kind: string, v: unknown) => (lower(v) ? [`${kind}:${lower(v)}`] : []);
const sameRowKeys: Record<string, { columns: string[]; shownAs: string; keys(row: Columns): string[] }> = {
  filaments: {
    columns: ["name", "brand", "material", "color"],
    shownAs: "name",
    keys: (r) => [[r.name, r.brand, r.material, r.color].map(lower).join("\u0000")],
  },
  printers: {
    columns: ["name", "serial_number"],
    shownAs: "name",
    keys: (r) => [`name:${lower(r.name)}`, ...keyed("serial", r.serial_number)],
  },
  models: {
    columns: ["name", "sku"],
    shownAs: "name",
    keys: (r) => [`name:${lower(r.name)}`, ...keyed("sku", r.sku)],
  },
  // An order without a number cannot be told from a new one, so it is always added.
  orders: {
    columns: ["order_number"],
    shownAs: "order_number",
    keys: (r) => keyed("number", r.order_number),
  },
};

/**
 * The read of the account's rows that a sheet row may repeat (table and columns are the schema's
 * own, never sheet text); null for a sheet whose rows are always new ones.
 */
export function existingRowsQuery(schemaKey: string, userId: string): { sql: string; params: string[] } | null {
  const check = Object.hasOwn(sameRowKeys, schemaKey) ? sameRowKeys[schemaKey] : undefined;
  return check ? { sql: `SELECT ${check.columns.join(", ")} FROM ${schemaKey} WHERE user_id = ?`, params: [userId] } : null;
}

/** Leaves out the rows that repeat one of `existing` (the rows `existingRowsQuery` read), each reported by its sheet row. */
export function withoutExistingRows(schemaKey: string, mapped: MappedRecords, existing: readonly Columns[]): MappedRecords {
  const check = Object.hasOwn(sameRowKeys, schemaKey) ? sameRowKeys[schemaKey] : undefined;
  if (!check) return mapped;
  const known = new Set(existing.flatMap((row) => check.keys(row)));
  const out: MappedRecords = { rows: [], skipped: mapped.skipped, errors: [...mapped.errors] };
  for (const row of mapped.rows) {
    const columns = columnsOf(schemaKey, row, "", "");
    if (check.keys(columns).some((key) => known.has(key))) {
      out.skipped += 1;
      out.errors.push({ key: "common.importAlreadyListed", params: { row: row.rowNumber, shown: String(columns[check.shownAs] ?? "") } });
    } else {
      out.rows.push(row);
    }
  }
  return out;
}

export function isSupportedSchema(key: string): boolean {
  return Object.hasOwn(columnsBySchema, key);
}

function columnsOf(schemaKey: string, row: MappedRow, id: string, userId: string): Columns {
  const build = Object.hasOwn(columnsBySchema, schemaKey) ? columnsBySchema[schemaKey] : undefined;
  if (!build) throw new Error(`Unsupported schema: ${schemaKey}`);
  return { id, user_id: userId, ...build(row) };
}

/** The INSERT of one mapped row for the account; the table is the schema's key, never sheet text. */
export function insertStatement(schemaKey: string, row: MappedRow, id: string, userId: string) {
  return insertStatements(schemaKey, [row], () => id, userId)[0];
}

/** Rows a multi-row INSERT carries: well below SQLite's bound on parameters of one statement. */
export const ROWS_PER_INSERT = 200;

/** Multi-row INSERTs of the mapped rows, ROWS_PER_INSERT a statement, in row order. */
export function insertStatements(schemaKey: string, rows: readonly MappedRow[], newId: () => string, userId: string) {
  const out: Array<{ sql: string; params: Array<string | number | null>; rows: number }> = [];
  for (let at = 0; at < rows.length; at += ROWS_PER_INSERT) {
    const batch = rows.slice(at, at + ROWS_PER_INSERT).map((row) => columnsOf(schemaKey, row, newId(), userId));
    const names = Object.keys(batch[0]);
    const tuple = `(${names.map(() => "?").join(", ")})`;
    out.push({
      sql: `INSERT INTO ${schemaKey} (${names.join(", ")}) VALUES ${batch.map(() => tuple).join(", ")}`,
      params: batch.flatMap((columns) => names.map((name) => columns[name])),
      rows: batch.length,
    });
  }
  return out;
}
