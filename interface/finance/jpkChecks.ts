// Checks of a month's VAT tax file before it is exported: period, company,
// the declaration figures and every sales and purchase row. Pure: the
// findings are fixed Polish texts, errors apart from warnings.
import { roundMoney, toCents } from "../shell/money";
import { normalizeGtuCode } from "./gtu";
import { isValidIsoDate } from "./ksefXmlText";
import { validateNip } from "./nip";

export interface JpkValidationIssue {
  field: string;
  message: string;
  record_index?: number;
  severity: "error" | "warning";
}

export interface JpkValidationResult {
  valid: boolean;
  errors: JpkValidationIssue[];
  warnings: JpkValidationIssue[];
}

export interface JpkSalesInput {
  lp: number;
  kod_kraju?: string;
  nr_kontrahenta?: string;
  nazwa_kontrahenta: string;
  dowod_sprzedazy: string;
  data_wystawienia: string;
  data_sprzedazy?: string;
  gtu: string[];
  procedury: string[];
  kwota_netto_23?: number;
  kwota_vat_23?: number;
  kwota_netto_8?: number;
  kwota_vat_8?: number;
  kwota_netto_5?: number;
  kwota_vat_5?: number;
  kwota_netto_0?: number;
  kwota_zwolniona?: number;
  /** A correction (FK): its amounts are the change it makes, and may be below 0. */
  korekta?: boolean;
  /** The currency of a foreign document that has no exchange rate: its amounts cannot be given in PLN. */
  waluta_bez_kursu?: string;
}

export interface JpkPurchaseInput {
  lp: number;
  nr_dostawcy?: string;
  nazwa_dostawcy: string;
  dowod_zakupu: string;
  data_zakupu: string;
  data_wplywu?: string;
  kwota_netto?: number;
  kwota_vat?: number;
  is_srodek_trwaly?: boolean;
  /** As for a sales row. */
  waluta_bez_kursu?: string;
}

export type JpkDeclaration = Partial<Record<`p_${number}`, number>>;

export interface JpkValidationInput {
  period: { year: number; month: number };
  purpose: number;
  company: { nip: string; full_name: string; email: string };
  deklaracja: JpkDeclaration;
  sprzedaz: JpkSalesInput[];
  zakup: JpkPurchaseInput[];
}

export const jpkProcedureCodes = ["SW", "EE", "TP", "TT_WNT", "TT_D", "MR_T", "MR_UZ", "I_42", "I_63", "B_SPV", "B_SPV_DOSTAWA", "B_MPV_PROWIZJA", "MPP"];

const SALES_AMOUNTS: [keyof JpkSalesInput, string][] = [
  ["kwota_netto_23", "Kwota netto 23%"], ["kwota_vat_23", "Kwota VAT 23%"], ["kwota_netto_8", "Kwota netto 8%"], ["kwota_vat_8", "Kwota VAT 8%"],
  ["kwota_netto_5", "Kwota netto 5%"], ["kwota_vat_5", "Kwota VAT 5%"], ["kwota_netto_0", "Kwota netto 0%"], ["kwota_zwolniona", "Kwota zwolniona"],
];

const sum2 = (values: (number | undefined)[]) => roundMoney(values.reduce<number>((a, v) => a + (v ?? 0), 0));

export function buildJpkDeclaration(sales: readonly JpkSalesInput[], purchases: readonly JpkPurchaseInput[], carryOver = 0): JpkDeclaration {
  const over = (key: keyof JpkSalesInput) => sum2(sales.map((s) => s[key] as number | undefined));
  const [net23, vat23, net8, vat8, net5, vat5, net0, exempt] = SALES_AMOUNTS.map(([key]) => over(key));
  const assets = purchases.filter((p) => p.is_srodek_trwaly);
  const others = purchases.filter((p) => !p.is_srodek_trwaly);
  const [assetNet, assetVat] = [sum2(assets.map((p) => p.kwota_netto)), sum2(assets.map((p) => p.kwota_vat))];
  const [otherNet, otherVat] = [sum2(others.map((p) => p.kwota_netto)), sum2(others.map((p) => p.kwota_vat))];
  const due = roundMoney(vat23 + vat8 + vat5);
  const deductible = roundMoney(assetVat + otherVat);
  const difference = roundMoney(due - deductible - carryOver);
  const excess = difference < 0 ? roundMoney(Math.abs(difference)) : 0;
  const figures: JpkDeclaration = {};
  const set = (key: `p_${number}`, value: number, always = false) => {
    if (always || value !== 0) figures[key] = value;
  };
  set("p_10", net23); set("p_11", vat23); set("p_12", net8); set("p_13", vat8); set("p_14", net5); set("p_15", vat5);
  set("p_16", net0); set("p_18", exempt); set("p_38", due, true);
  if (carryOver > 0) figures.p_39 = carryOver;
  set("p_40", assetNet); set("p_41", assetVat); set("p_42", otherNet); set("p_43", otherVat);
  set("p_48", deductible, true); set("p_51", difference, true);
  set("p_53", difference > 0 ? difference : 0); set("p_54", excess); set("p_57", excess);
  return figures;
}

const blank = (text: string | undefined | null) => (text ?? "").trim() === "";

/** A foreign document without an exchange rate: nothing of it is converted at a guessed rate. */
export const noRateMessage = (currency: string, number: string) =>
  `Brak kursu waluty ${currency} dla dokumentu "${number}" — kwot nie można przeliczyć na PLN`;
const num = (value: number) => String(value);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const DUE_VAT_FIELDS = ["p_11", "p_13", "p_15", "p_22", "p_24", "p_26", "p_28", "p_30", "p_35", "p_37"] as const;
// The sales figures and the row amounts each one adds up.
const SALES_FIGURE_AMOUNTS: Partial<Record<`p_${number}`, (keyof JpkSalesInput)[]>> = {
  p_10: ["kwota_netto_23"], p_11: ["kwota_vat_23"], p_12: ["kwota_netto_8"], p_13: ["kwota_vat_8"], p_14: ["kwota_netto_5"],
  p_15: ["kwota_vat_5"], p_16: ["kwota_netto_0"], p_18: ["kwota_zwolniona"], p_38: ["kwota_vat_23", "kwota_vat_8", "kwota_vat_5"],
};

/**
 * The corrections that take a sales figure below 0 in a sound month: the
 * figure is the sum of the rows and would be 0 or more without them. Null
 * when the figure is below 0 for any other reason, which is an error.
 */
function correctionsBelowZero(key: `p_${number}`, value: number, sales: readonly JpkSalesInput[]): string[] | null {
  const amounts = SALES_FIGURE_AMOUNTS[key];
  if (!amounts) return null;
  const of = (row: JpkSalesInput) => amounts.reduce((a, k) => a + ((row[k] as number | undefined) ?? 0), 0);
  const corrections = sales.filter((row) => row.korekta);
  const lowering = corrections.filter((row) => of(row) < 0).map((row) => row.dowod_sprzedazy.trim());
  const fromRows = sum2(sales.map(of));
  const withoutCorrections = sum2(sales.filter((row) => !row.korekta).map(of));
  if (lowering.length === 0 || Math.abs(toCents(value) - toCents(fromRows)) > 1 || withoutCorrections < 0) return null;
  return lowering;
}

export function validateJpk(input: JpkValidationInput): JpkValidationResult {
  const errors: JpkValidationIssue[] = [];
  const warnings: JpkValidationIssue[] = [];
  const error = (field: string, message: string, record_index?: number) =>
    errors.push(record_index === undefined ? { field, message, severity: "error" } : { field, message, record_index, severity: "error" });
  const warn = (field: string, message: string, record_index?: number) =>
    warnings.push(record_index === undefined ? { field, message, severity: "warning" } : { field, message, record_index, severity: "warning" });

  const { year, month } = input.period;
  if (!Number.isInteger(year) || year < 2020 || year > 2030) error("period.year", `Rok musi być liczbą całkowitą z zakresu 2020-2030 (otrzymano: ${year})`);
  if (!Number.isInteger(month) || month < 1 || month > 12) error("period.month", `Miesiąc musi być liczbą całkowitą z zakresu 1-12 (otrzymano: ${month})`);
  const { nip, full_name, email } = input.company;
  if (blank(nip)) error("company.nip", "NIP jest wymagany");
  else if (!validateNip(nip).valid) error("company.nip", "NIP jest nieprawidłowy (wymagane 10 cyfr z poprawną sumą kontrolną)");
  if (blank(full_name)) error("company.full_name", "Pełna nazwa firmy jest wymagana");
  if (blank(email)) error("company.email", "Adres email jest wymagany");
  else if (!EMAIL.test(email.trim())) error("company.email", "Adres email ma nieprawidłowy format");

  const d = input.deklaracja;
  for (const key of [...Array.from({ length: 34 }, (_, i) => `p_${i + 10}` as const), "p_48" as const]) {
    const value = d[key];
    if (value === undefined || value >= 0) continue;
    // Corrections count as their change, so a month they outweigh is sound.
    const corrections = correctionsBelowZero(key, value, input.sprzedaz);
    if (corrections) {
      warn(`deklaracja.${key}`, `${key.toUpperCase()} jest ujemne (wartość: ${num(value)}), bo korekty zmniejszają je bardziej, niż zwiększa je sprzedaż miesiąca: ${corrections.map((n) => `"${n}"`).join(", ")}`);
    } else error(`deklaracja.${key}`, `${key.toUpperCase()} nie może być ujemne (wartość: ${num(value)})`);
  }
  const dueSum = roundMoney(DUE_VAT_FIELDS.reduce((a, k) => a + (d[k] ?? 0), 0));
  const p38 = d.p_38 ?? 0;
  const p48 = d.p_48 ?? 0;
  if (Math.abs(toCents(p38) - toCents(dueSum)) > 1) {
    warn("deklaracja.p_38", `P_38 (${num(p38)}) nie zgadza się z sumą pól VAT należnego (${num(dueSum)}). Oczekiwane: P_11 + P_13 + P_15 + P_22 + P_24 + P_26 + P_28 + P_30 + P_35 + P_37`);
  }
  const expected51 = roundMoney(p38 - p48);
  if (Math.abs(toCents(d.p_51 ?? 0) - toCents(expected51)) > 1) {
    warn("deklaracja.p_51", `P_51 (${num(d.p_51 ?? 0)}) nie zgadza się z różnicą P_38 - P_48 (${num(expected51)})`);
  }

  const firstRowOf = new Map<string, number>();
  input.sprzedaz.forEach((row, i) => {
    if (blank(row.data_wystawienia)) error("sprzedaz.data_wystawienia", "Data wystawienia jest wymagana", i);
    else if (!isValidIsoDate(row.data_wystawienia)) error("sprzedaz.data_wystawienia", `Nieprawidłowy format daty wystawienia: "${row.data_wystawienia}" (wymagany YYYY-MM-DD)`, i);
    if (row.data_sprzedazy !== undefined && !isValidIsoDate(row.data_sprzedazy)) {
      error("sprzedaz.data_sprzedazy", `Nieprawidłowy format daty sprzedaży: "${row.data_sprzedazy}" (wymagany YYYY-MM-DD)`, i);
    }
    if (blank(row.dowod_sprzedazy)) error("sprzedaz.dowod_sprzedazy", "Numer dowodu sprzedaży jest wymagany", i);
    else {
      const number = row.dowod_sprzedazy.trim();
      const first = firstRowOf.get(number);
      if (first !== undefined) warn("sprzedaz.dowod_sprzedazy", `Zduplikowany numer faktury: "${number}" (pierwszy w wierszu ${first + 1})`, i);
      else firstRowOf.set(number, i);
    }
    if (blank(row.nazwa_kontrahenta)) error("sprzedaz.nazwa_kontrahenta", "Nazwa kontrahenta jest wymagana", i);
    if (!blank(row.nr_kontrahenta) && (row.kod_kraju === undefined || row.kod_kraju === "PL") && !validateNip(row.nr_kontrahenta!.replace(/[\s-]/g, "")).valid) {
      error("sprzedaz.nr_kontrahenta", `Nieprawidłowy NIP kontrahenta: "${row.nr_kontrahenta}"`, i);
    }
    for (const code of row.gtu) {
      if (normalizeGtuCode(code) === null) error("sprzedaz.gtu", `Nieprawidłowy kod GTU: "${code}" (dozwolone: GTU_01 do GTU_13)`, i);
    }
    for (const code of row.procedury) if (!jpkProcedureCodes.includes(code)) error("sprzedaz.procedury", `Nieprawidłowy kod procedury: "${code}"`, i);
    if (row.waluta_bez_kursu !== undefined) error("sprzedaz.kurs_waluty", noRateMessage(row.waluta_bez_kursu, row.dowod_sprzedazy), i);
    for (const [key, label] of SALES_AMOUNTS) {
      const value = row[key] as number | undefined;
      if (value !== undefined && value < 0 && !row.korekta) error(`sprzedaz.${key}`, `${label} nie może być ujemna (wartość: ${num(value)})`, i);
    }
    if (row.waluta_bez_kursu === undefined && SALES_AMOUNTS.every(([key]) => !row[key])) {
      warn("sprzedaz.kwoty", "Wiersz sprzedaży nie zawiera żadnych kwot — sprawdź poprawność danych", i);
    }
  });

  input.zakup.forEach((row, i) => {
    if (blank(row.data_zakupu)) error("zakup.data_zakupu", "Data zakupu jest wymagana", i);
    else if (!isValidIsoDate(row.data_zakupu)) error("zakup.data_zakupu", `Nieprawidłowy format daty zakupu: "${row.data_zakupu}" (wymagany YYYY-MM-DD)`, i);
    if (row.data_wplywu !== undefined && !isValidIsoDate(row.data_wplywu)) error("zakup.data_wplywu", `Nieprawidłowy format daty wpływu: "${row.data_wplywu}" (wymagany YYYY-MM-DD)`, i);
    if (blank(row.dowod_zakupu)) error("zakup.dowod_zakupu", "Numer dowodu zakupu jest wymagany", i);
    if (blank(row.nazwa_dostawcy)) error("zakup.nazwa_dostawcy", "Nazwa dostawcy jest wymagana", i);
    if (!blank(row.nr_dostawcy) && !validateNip(row.nr_dostawcy!.replace(/[\s-]/g, "")).valid) error("zakup.nr_dostawcy", `Nieprawidłowy NIP dostawcy: "${row.nr_dostawcy}"`, i);
    if (row.kwota_netto !== undefined && row.kwota_netto < 0) error("zakup.kwota_netto", `Kwota netto nie może być ujemna (wartość: ${num(row.kwota_netto)})`, i);
    if (row.kwota_vat !== undefined && row.kwota_vat < 0) error("zakup.kwota_vat", `Kwota VAT nie może być ujemna (wartość: ${num(row.kwota_vat)})`, i);
    if (row.waluta_bez_kursu !== undefined) error("zakup.kurs_waluty", noRateMessage(row.waluta_bez_kursu, row.dowod_zakupu), i);
    else if (!row.kwota_netto && !row.kwota_vat) warn("zakup.kwoty", "Wiersz zakupu nie zawiera żadnych kwot — sprawdź poprawność danych", i);
  });

  if (input.purpose !== 1 && input.purpose !== 2) error("purpose", "Cel złożenia musi być 1 (złożenie) lub 2 (korekta)");
  return { valid: errors.length === 0, errors, warnings };
}

/** The first `limit` findings as lines, and how many more there are. */
export function jpkIssueLines(issues: readonly JpkValidationIssue[], limit: number): { lines: string[]; more: string | null } {
  const lines = issues
    .slice(0, limit)
    .map((issue) => `[${issue.field}] ${issue.message}${issue.record_index === undefined ? "" : ` (wiersz ${issue.record_index + 1})`}`);
  return { lines, more: issues.length > limit ? `...i ${issues.length - limit} więcej` : null };
}
