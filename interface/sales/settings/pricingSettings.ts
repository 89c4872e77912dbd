// The account's cost rates, margins, VAT and pricing defaults in its `settings`
// row: the fields in form order, their checks and the load and save.
import { validateCostValue } from "../../shell/auth/validators";
import { isUsableMarginPercent } from "../../production/costModel";
import { parseFieldNumber } from "./formNumbers";
import { readSettingsRow, storedNumber, writeSettingsColumns } from "./settingsRow";

export type PricingFieldKind = "cost" | "margin" | "vat" | "fee";

export interface PricingField {
  column: string;
  label: string;
  kind: PricingFieldKind;
  step: number;
  fallback: number;
}

const cost = (column: string, label: string, fallback = 0, step = 0.01): PricingField => ({ column, label, kind: "cost", step, fallback });
const margin = (column: string, label: string, fallback: number): PricingField => ({ column, label, kind: "margin", step: 0.1, fallback });

export const PRICING_FIELDS: readonly PricingField[] = [
  cost("electricity_price_per_kwh", "settings.electricityPrice", 1),
  cost("labor_rate_per_hour", "settings.laborRate", 35),
  cost("depreciation_per_hour", "settings.depreciationRate", 2.5),
  cost("default_extra_cost", "settings.defaultExtraCost"),
  margin("default_margin_percent", "settings.defaultMargin", 30),
  margin("min_margin_percent", "settings.minMargin", 10),
  margin("catalog_margin_percent", "settings.catalogMargin", 60),
  { column: "vat_rate", label: "settings.vatRate", kind: "vat", step: 1, fallback: 23 },
  cost("monthly_fixed_costs", "settings.monthlyFixedCosts", 0, 1),
  cost("setup_cost_per_job", "settings.setupCost"),
  cost("postprocessing_cost_per_unit", "settings.postprocessingCost"),
  cost("qc_cost_per_unit", "settings.qcCost"),
  cost("default_packaging_cost", "settings.packagingCost"),
  cost("default_shipping_cost", "settings.shippingCost"),
  cost("default_nozzle_wear_cost", "settings.default_nozzle_wear_cost"),
  cost("default_build_plate_cost", "settings.default_build_plate_cost"),
  cost("default_drying_cost", "settings.default_drying_cost"),
  { column: "default_marketplace_fee_pct", label: "settings.default_marketplace_fee_pct", kind: "fee", step: 0.1, fallback: 0 },
];

export const VAT_CHOICES = [23, 8, 5, 0] as const;
export const MAX_FEE_PCT = 99.99;

/** What the form holds: every number field as typed, and the currency code. */
export type PricingForm = Record<string, string> & { currency: string };

export function defaultPricingForm(): PricingForm {
  const form = { currency: "PLN" } as PricingForm;
  for (const f of PRICING_FIELDS) form[f.column] = String(f.fallback);
  return form;
}

/** The account's values, making its row (all defaults) when it has none. */
export async function loadPricingSettings(userId: string): Promise<PricingForm> {
  let row = await readSettingsRow(userId);
  if (!row) {
    await writeSettingsColumns(userId, {});
    row = await readSettingsRow(userId);
  }
  const form = defaultPricingForm();
  for (const f of PRICING_FIELDS) form[f.column] = String(storedNumber(row, f.column, f.fallback));
  if (typeof row?.currency === "string" && row.currency) form.currency = row.currency;
  return form;
}

/** The dictionary key of what is wrong with a field's text, or null when it may be saved. */
export function pricingFieldError(field: PricingField, text: string): string | null {
  const n = parseFieldNumber(text);
  if (n === null) return "settings.errors.notANumber";
  switch (field.kind) {
    case "cost": {
      const check = validateCostValue(n);
      return check.valid ? null : check.error === "cost_negative" ? "settings.errors.costNegative" : "settings.errors.notANumber";
    }
    case "margin":
      return isUsableMarginPercent(n) ? null : "settings.errors.marginTooHigh";
    case "vat":
      return (VAT_CHOICES as readonly number[]).includes(n) ? null : "settings.errors.vatRate";
    case "fee":
      return n >= 0 && n <= MAX_FEE_PCT ? null : "settings.errors.feePct";
  }
}

export const CURRENCY_CODE = /^[A-Z]{3}$/;

/** Field errors by column ("currency" included); empty when the form may be saved. */
export function validatePricingForm(form: PricingForm): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const f of PRICING_FIELDS) {
    const error = pricingFieldError(f, form[f.column] ?? "");
    if (error) errors[f.column] = error;
  }
  if (!CURRENCY_CODE.test(form.currency)) errors.currency = "settings.errors.currency";
  return errors;
}

export class PricingFormError extends Error {
  constructor(readonly errors: Record<string, string>) {
    super("settings.errors.fixFields");
    this.name = "PricingFormError";
  }
}

/** Writes the eighteen numbers and the currency with the time of the change; refuses a form with errors. */
export async function savePricingSettings(userId: string, form: PricingForm, now: Date = new Date()): Promise<void> {
  const errors = validatePricingForm(form);
  if (Object.keys(errors).length > 0) throw new PricingFormError(errors);
  const values: Record<string, number | string> = {};
  for (const f of PRICING_FIELDS) values[f.column] = parseFieldNumber(form[f.column]) as number;
  values.currency = form.currency;
  values.updated_at = now.toISOString();
  await writeSettingsColumns(userId, values);
}
