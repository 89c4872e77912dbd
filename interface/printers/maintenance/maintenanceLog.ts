// The fleet's service book: entries of the account's printers, their audit,
// and which are overdue (due on or before the local calendar day).
import { v4 as uuidv4 } from "uuid";
import { execute, query, type SqlValue } from "../../shell/data/db";
import { logAudit } from "../../shell/audit";
import { changedFields } from "../../shell/components/changedFields";
import { FieldError } from "../../shell/components/fieldError";
import { localToday } from "../../shell/spreadsheet/exportWorkbook";
import { choicesWithStored } from "../../shell/components/storedChoices";

export const MAINTENANCE_TYPES = ["preventive", "repair", "upgrade", "calibration", "cleaning"] as const;
export const MAINTENANCE_STATUSES = ["completed", "scheduled", "in_progress"] as const;

export const maintenanceTypeKey = (type: string): string => `maintenance.type_${type}`;
export const maintenanceStatusKey = (status: string): string => `maintenance.status_${status}`;

/** The type and status choices of an entry: the known words and the entry's stored one (a type such as "inspection" from older data). */
export function maintenanceChoices(existing: Pick<MaintenanceEntry, "type" | "status"> | null): { types: string[]; statuses: string[] } {
  return { types: choicesWithStored(MAINTENANCE_TYPES, existing?.type), statuses: choicesWithStored(MAINTENANCE_STATUSES, existing?.status) };
}

export type MaintenanceEntry = {
  id: string;
  printer_id: string;
  printer_name: string | null;
  type: string;
  title: string;
  description: string | null;
  cost: number;
  parts_used: string | null;
  performed_at: string;
  next_due_at: string | null;
  duration_minutes: number;
  status: string;
};

export interface MaintenanceForm {
  printer_id: string;
  type: string;
  title: string;
  description: string;
  cost: string;
  parts_used: string;
  performed_at: string;
  next_due_at: string;
  duration_minutes: string;
  status: string;
}

export const newMaintenanceForm = (now = new Date()): MaintenanceForm => ({
  printer_id: "", type: "preventive", title: "", description: "", cost: "0", parts_used: "", performed_at: localToday(now),
  next_due_at: "", duration_minutes: "0", status: "completed",
});

export function maintenanceFormOf(entry: MaintenanceEntry): MaintenanceForm {
  return {
    printer_id: entry.printer_id, type: entry.type, title: entry.title, description: entry.description ?? "", cost: String(entry.cost),
    parts_used: entry.parts_used ?? "", performed_at: entry.performed_at.slice(0, 10), next_due_at: entry.next_due_at?.slice(0, 10) ?? "",
    duration_minutes: String(entry.duration_minutes), status: entry.status,
  };
}

export function listMaintenance(userId: string): Promise<MaintenanceEntry[]> {
  return query<MaintenanceEntry>(
    `SELECT m.id, m.printer_id, p.name AS printer_name, m.type, m.title, m.description, m.cost, m.parts_used, m.performed_at,
            m.next_due_at, m.duration_minutes, m.status
       FROM maintenance_log m LEFT JOIN printers p ON p.id = m.printer_id
      WHERE m.user_id = ? ORDER BY julianday(m.performed_at) DESC, m.rowid DESC`,
    [userId],
  );
}

/** Due on or before today's local calendar date, whatever the entry's status. */
export const isOverdue = (entry: Pick<MaintenanceEntry, "next_due_at">, now = new Date()): boolean =>
  !!entry.next_due_at && entry.next_due_at.slice(0, 10) <= localToday(now);

export function searchMaintenance(entries: MaintenanceEntry[], text: string): MaintenanceEntry[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter((e) => [e.title, e.printer_name, e.type].some((v) => (v ?? "").toLowerCase().includes(needle)));
}

/** A refused entry: the dialog's field and the reason's key. */
export class MaintenanceFormError extends FieldError {}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function columnsOf(form: MaintenanceForm, existing: MaintenanceEntry | null): Record<string, SqlValue> {
  if (!form.printer_id) throw new MaintenanceFormError("printer_id", "maintenance.errors.printerRequired");
  if (!form.title.trim()) throw new MaintenanceFormError("title", "maintenance.errors.titleRequired");
  const number = (field: "cost" | "duration_minutes") => {
    const value = Number(form[field].trim().replace(",", ".") || "0");
    if (!Number.isFinite(value) || value < 0) throw new MaintenanceFormError(field, "maintenance.errors.numberInvalid");
    return value;
  };
  if (!DATE.test(form.performed_at)) throw new MaintenanceFormError("performed_at", "maintenance.errors.dateInvalid");
  if (form.next_due_at && !DATE.test(form.next_due_at)) throw new MaintenanceFormError("next_due_at", "maintenance.errors.dateInvalid");
  const { types, statuses } = maintenanceChoices(existing);
  if (!types.includes(form.type)) throw new MaintenanceFormError("type", "maintenance.errors.choiceUnknown");
  if (!statuses.includes(form.status)) throw new MaintenanceFormError("status", "maintenance.errors.choiceUnknown");
  return {
    printer_id: form.printer_id, type: form.type, title: form.title.trim(), description: form.description.trim() || null,
    cost: number("cost"), parts_used: form.parts_used.trim() || null, performed_at: form.performed_at,
    next_due_at: form.next_due_at || null, duration_minutes: Math.round(number("duration_minutes")), status: form.status,
  };
}

export async function saveMaintenance(userId: string, existing: MaintenanceEntry | null, form: MaintenanceForm): Promise<string> {
  const columns = columnsOf(form, existing);
  const owned = await query("SELECT 1 FROM printers WHERE id = ? AND user_id = ?", [columns.printer_id, userId]);
  if (owned.length === 0) throw new MaintenanceFormError("printer_id", "maintenance.errors.printerRequired");
  if (!existing) {
    const id = uuidv4();
    const keys = Object.keys(columns);
    await execute(`INSERT INTO maintenance_log (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`, [id, userId, ...Object.values(columns)]);
    void logAudit({ userId, module: "maintenance", recordId: id, operation: "create" });
    return id;
  }
  const result = await execute(
    `UPDATE maintenance_log SET ${Object.keys(columns).map((k) => `${k} = ?`).join(", ")} WHERE id = ? AND user_id = ?`,
    [...Object.values(columns), existing.id, userId],
  );
  if (result.rowsAffected === 0) throw new Error(`Maintenance entry not found: ${existing.id}`);
  const before = Object.fromEntries(Object.keys(columns).map((k) => [k, existing[k as keyof MaintenanceEntry] ?? null]));
  void logAudit({ userId, module: "maintenance", recordId: existing.id, operation: "update", changedFields: changedFields(before, columns) });
  return existing.id;
}

export async function deleteMaintenance(userId: string, entryId: string): Promise<void> {
  const result = await execute("DELETE FROM maintenance_log WHERE id = ? AND user_id = ?", [entryId, userId]);
  if (result.rowsAffected === 0) throw new Error(`Maintenance entry not found: ${entryId}`);
  void logAudit({ userId, module: "maintenance", recordId: entryId, operation: "delete" });
}
