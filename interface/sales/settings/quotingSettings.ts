// The account's four quoting defaults (`quote_` columns of its settings row).
import { parseFieldNumber } from "./formNumbers";
import { readSettingsRow, writeSettingsColumns } from "./settingsRow";

export interface QuotingField {
  column: "quote_layer_height" | "quote_print_speed" | "quote_infill" | "quote_setup_minutes";
  label: string;
  step: number;
  min: number;
  max: number;
  fallback: number;
  /** A stored value is taken only when this holds. */
  usable: (n: number) => boolean;
}

export const QUOTING_FIELDS: readonly QuotingField[] = [
  { column: "quote_layer_height", label: "settings.quoting.layerHeight", step: 0.05, min: 0.05, max: 1, fallback: 0.2, usable: (n) => n > 0 },
  { column: "quote_print_speed", label: "settings.quoting.printSpeed", step: 5, min: 10, max: 500, fallback: 50, usable: (n) => n > 0 },
  { column: "quote_infill", label: "settings.quoting.infill", step: 5, min: 0, max: 100, fallback: 20, usable: (n) => n >= 0 },
  { column: "quote_setup_minutes", label: "settings.quoting.setupTime", step: 1, min: 0, max: 60, fallback: 5, usable: (n) => n >= 0 },
];

export type QuotingForm = Record<QuotingField["column"], string>;

export function defaultQuotingForm(): QuotingForm {
  return Object.fromEntries(QUOTING_FIELDS.map((f) => [f.column, String(f.fallback)])) as QuotingForm;
}

/** The stored values, each only when usable; null for an account without a settings row. */
export async function loadQuotingSettings(userId: string): Promise<QuotingForm | null> {
  const row = await readSettingsRow(userId);
  if (!row) return null;
  const form = defaultQuotingForm();
  for (const f of QUOTING_FIELDS) {
    const value = row?.[f.column];
    if (typeof value === "number" && Number.isFinite(value) && f.usable(value)) form[f.column] = String(value);
  }
  return form;
}

/** Columns whose text is not a number; those are refused rather than stored. */
export function quotingFormErrors(form: QuotingForm): string[] {
  return QUOTING_FIELDS.filter((f) => parseFieldNumber(form[f.column]) === null).map((f) => f.column);
}

export async function saveQuotingSettings(userId: string, form: QuotingForm, now: Date = new Date()): Promise<void> {
  const invalid = quotingFormErrors(form);
  if (invalid.length > 0) throw new Error("settings.errors.notANumber");
  const values: Record<string, number | string> = {};
  for (const f of QUOTING_FIELDS) values[f.column] = parseFieldNumber(form[f.column]) as number;
  values.updated_at = now.toISOString();
  await writeSettingsColumns(userId, values);
}
