// What the wizard's steps write. Each takes the signed-in account's id and
// answers a problem code (shown by the step) or nothing.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type TransactionStatement } from "../../shell/data/db";
import { validateCostValue } from "../../shell/auth/validators";
import { isUsableMarginPercent } from "../../production/costModel";
import { digitsOnly, validateNip } from "../../finance/nip";

export const NO_ACTIVE_USER = "No active user — please complete the admin account step first.";

/** An administrator exists already: a non-administrator gets no account form then. */
export async function administratorExists(): Promise<boolean> {
  const rows = await query<{ n: number }>("SELECT COUNT(*) AS n FROM users WHERE role = 'admin'");
  return Number(rows[0]?.n) > 0;
}

export type AccountStepMode = "already-admin" | "admin-exists" | "form";

/**
 * What the account step offers: a signed-in administrator moves on; anyone else
 * gets the form only while no administrator exists, so that an operator who may
 * open the wizard cannot make an administrator account.
 */
export function accountStepMode(role: string | null, adminExists: boolean): AccountStepMode {
  if (role === "admin") return "already-admin";
  return adminExists ? "admin-exists" : "form";
}

export const COMPANY_STEP_FIELDS = ["company_name", "nip", "street", "city", "postal_code", "email", "phone", "bank_account"] as const;
export type CompanyStepData = Record<(typeof COMPANY_STEP_FIELDS)[number], string>;

export async function loadCompanyStep(userId: string): Promise<CompanyStepData> {
  const empty = Object.fromEntries(COMPANY_STEP_FIELDS.map((f) => [f, ""])) as CompanyStepData;
  try {
    const rows = await query<Record<string, string | null>>(`SELECT ${COMPANY_STEP_FIELDS.join(", ")} FROM company_info WHERE user_id = ?`, [userId]);
    if (rows[0]) for (const f of COMPANY_STEP_FIELDS) empty[f] = rows[0][f] ?? "";
  } catch {
    // The form starts empty.
  }
  return empty;
}

/** Saves the company step; answers "NIP: <code>" for a tax id that fails its check. */
export async function saveCompanyStep(userId: string | null, data: CompanyStepData, now = new Date()): Promise<string | null> {
  if (!userId) return NO_ACTIVE_USER;
  const nip = data.nip.trim();
  if (nip !== "") {
    const check = validateNip(nip);
    if (!check.valid) return `NIP: ${check.error}`;
  }
  const values = COMPANY_STEP_FIELDS.map((f) => (f === "nip" ? digitsOnly(nip) : data[f]));
  await execute(
    `INSERT INTO company_info (user_id, ${COMPANY_STEP_FIELDS.join(", ")}, updated_at) VALUES (?, ${COMPANY_STEP_FIELDS.map(() => "?").join(", ")}, ?)
     ON CONFLICT (user_id) DO UPDATE SET ${COMPANY_STEP_FIELDS.map((f) => `${f} = excluded.${f}`).join(", ")}, updated_at = excluded.updated_at`,
    [userId, ...values, now.toISOString()],
  );
  return null;
}

export const COST_FIELDS = ["electricity_cost_kwh", "labor_cost_hour", "default_margin_pct", "default_vat_rate"] as const;
export type CostDefaults = Record<(typeof COST_FIELDS)[number], string>;
export const COST_FALLBACK: CostDefaults = { electricity_cost_kwh: "0.85", labor_cost_hour: "30", default_margin_pct: "30", default_vat_rate: "23" };

export async function loadCostDefaults(): Promise<CostDefaults> {
  try {
    const rows = await query<Record<string, number>>(`SELECT ${COST_FIELDS.join(", ")} FROM pricing_defaults WHERE id = 1`);
    if (rows[0]) return Object.fromEntries(COST_FIELDS.map((f) => [f, String(rows[0][f])])) as CostDefaults;
  } catch {
    // The defaults below stand in.
  }
  return { ...COST_FALLBACK };
}

/**
 * Where each default is read from then on: the account's `settings` columns that
 * the cost model and the settings page use.
 */
export const COST_SETTINGS_COLUMNS: Record<(typeof COST_FIELDS)[number], string> = {
  electricity_cost_kwh: "electricity_price_per_kwh",
  labor_cost_hour: "labor_rate_per_hour",
  default_margin_pct: "default_margin_percent",
  default_vat_rate: "vat_rate",
};

/**
 * Saves the four defaults into `pricing_defaults` and into the account's own
 * settings, together; answers the first value's problem code.
 */
export async function saveCostDefaults(userId: string, values: CostDefaults, now = new Date()): Promise<string | null> {
  const numbers: number[] = [];
  for (const f of COST_FIELDS) {
    const text = values[f].trim();
    // An empty field is no number (Number("") would read it as 0).
    const n = text === "" ? Number.NaN : Number(text.replace(",", "."));
    const check = validateCostValue(n);
    if (!check.valid) return check.error;
    // A margin of 100 % or more leaves no price to ask for.
    if (f === "default_margin_pct" && !isUsableMarginPercent(n)) return "margin_too_high";
    numbers.push(n);
  }
  const instant = now.toISOString();
  const settingsColumns = COST_FIELDS.map((f) => COST_SETTINGS_COLUMNS[f]);
  const [, , , settings] = await transaction([
    { sql: "INSERT OR IGNORE INTO pricing_defaults (id) VALUES (1)", params: [] },
    { sql: `UPDATE pricing_defaults SET ${COST_FIELDS.map((f) => `${f} = ?`).join(", ")}, updated_at = ? WHERE id = 1`, params: [...numbers, instant] },
    { sql: "INSERT OR IGNORE INTO settings (user_id) VALUES (?)", params: [userId] },
    { sql: `UPDATE settings SET ${settingsColumns.map((c) => `${c} = ?`).join(", ")}, updated_at = ? WHERE user_id = ?`, params: [...numbers, instant, userId] },
  ]);
  if (settings.rowsAffected !== 1) throw new Error("settings row of the account was not written");
  return null;
}

export const FILAMENT_CATEGORIES = ["PLA", "PETG", "ABS", "ASA", "TPU", "Nylon", "PC", "PVA", "HIPS", "Wood", "Carbon Fiber", "Silk", "Marble"];
export const JOB_STATUSES: Array<[string, string]> = [
  ["queued", "W kolejce"], ["printing", "Drukowanie"], ["completed", "Zakończone"], ["failed", "Nieudane"], ["cancelled", "Anulowane"],
];
export const EXPENSE_CATEGORIES = ["Filament", "Electricity", "Maintenance", "Packaging", "Shipping", "Marketing", "Software", "Other"];

export function referenceSeedStatements(): TransactionStatement[] {
  return [
    ...FILAMENT_CATEGORIES.map((name) => ({ sql: "INSERT OR IGNORE INTO filament_categories (name) VALUES (?)", params: [name] })),
    ...JOB_STATUSES.map(([key, label]) => ({ sql: "INSERT OR IGNORE INTO job_statuses (key, label) VALUES (?, ?)", params: [key, label] })),
    ...EXPENSE_CATEGORIES.map((name) => ({ sql: "INSERT OR IGNORE INTO expense_categories (name) VALUES (?)", params: [name] })),
  ];
}

export interface SeedOutcome {
  inserted: number;
  errors: string[];
}

type Run = (statements: TransactionStatement[]) => Promise<Array<{ rowsAffected: number }>>;

/** Seeds the reference lists in one transaction; when that fails, insert by insert, collecting the errors. */
export async function seedReferenceLists(
  runTransaction: Run = transaction,
  runOne: (s: TransactionStatement) => Promise<{ rowsAffected: number }> = (s) => execute(s.sql, s.params ?? []),
): Promise<SeedOutcome> {
  const statements = referenceSeedStatements();
  try {
    const results = await runTransaction(statements);
    return { inserted: results.reduce((n, r) => n + r.rowsAffected, 0), errors: [] };
  } catch (cause) {
    const errors = [`atomic seed failed, falling back to per-row inserts: ${String(cause)}`];
    let inserted = 0;
    for (const s of statements) {
      try {
        inserted += (await runOne(s)).rowsAffected;
      } catch (error) {
        errors.push(`${s.sql.slice(0, 40)}…: ${String(error)}`);
      }
    }
    console.warn(errors.join("\n"));
    return { inserted, errors };
  }
}

/**
 * Adds a warehouse (each run adds one) as the account's default, which the account's other
 * warehouses then stop being, and seeds the reference lists.
 */
export async function saveWarehouseStep(userId: string | null, name: string, location: string): Promise<SeedOutcome | null> {
  if (userId && name.trim() !== "") {
    const id = uuidv4();
    await transaction([
      { sql: "UPDATE warehouses SET is_default = 0, updated_at = datetime('now') WHERE user_id = ? AND is_default <> 0", params: [userId] },
      { sql: "INSERT INTO warehouses (id, user_id, name, type, is_default, location) VALUES (?, ?, ?, 'finished', 1, ?)", params: [id, userId, name.trim(), location.trim() || null] },
    ]);
  }
  return seedReferenceLists();
}

export async function loadBackupPreference(): Promise<{ autoBackup: boolean; intervalDays: number }> {
  try {
    const rows = await query<{ auto_backup: number; backup_interval_days: number }>("SELECT auto_backup, backup_interval_days FROM app_settings WHERE id = 1");
    if (rows[0]) return { autoBackup: rows[0].auto_backup === 1, intervalDays: rows[0].backup_interval_days };
  } catch {
    // The defaults stand in.
  }
  return { autoBackup: true, intervalDays: 7 };
}

/** Days between backups: 1 to 30; anything that is not a number gives 7. */
export function backupInterval(text: string): number {
  const n = Number.parseInt(text, 10);
  if (!Number.isFinite(n)) return 7;
  return Math.min(30, Math.max(1, n));
}

export async function saveBackupPreference(autoBackup: boolean, intervalDays: number, now = new Date()): Promise<void> {
  try {
    await execute("UPDATE app_settings SET auto_backup = ?, backup_interval_days = ?, updated_at = ? WHERE id = 1", [
      autoBackup ? 1 : 0, intervalDays, now.toISOString(),
    ]);
  } catch (error) {
    console.warn("[Wizard] backup preference not saved:", error);
  }
}

export interface FirstPrinter {
  name: string;
  model: string;
  nozzle: string;
  bedX: string;
  bedY: string;
}

const numberOr = (text: string, fallback: number) => {
  const n = Number(text.trim().replace(",", "."));
  return text.trim() !== "" && Number.isFinite(n) && n > 0 ? n : fallback;
};

export async function createFirstPrinter(userId: string | null, p: FirstPrinter, now = new Date()): Promise<string | null> {
  if (p.name.trim() === "") return "required";
  if (!userId) return "No authenticated user — cannot create printer";
  await execute(
    "INSERT INTO printers (id, user_id, name, model, bed_size_x, bed_size_y, nozzle_diameter, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'free', ?)",
    [uuidv4(), userId, p.name.trim(), p.model.trim() || null, numberOr(p.bedX, 220), numberOr(p.bedY, 220), numberOr(p.nozzle, 0.4), now.toISOString()],
  );
  return null;
}
