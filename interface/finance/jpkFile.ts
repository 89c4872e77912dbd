// The monthly VAT tax file (JPK_V7M with its declaration part): written as
// one line of XML, saved where the user chooses and recorded with the
// month's summary and the outcome of the last check.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type Row } from "../shell/data/db";
import { save } from "../shell/host/dialog";
import { writeTextFile } from "../shell/host/fs";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { noRateMessage, type JpkValidationResult } from "./jpkChecks";
import { jpkFigures, jpkSummary, type JpkPeriodData } from "./jpkData";
import { escapeXml, toFixedString } from "./ksefXmlText";

export const JPK_NAMESPACE = "http://crd.gov.pl/wzor/2024/06/13/13064/";

export interface JpkPeriod {
  year: number;
  month: number;
}

const el = (name: string, content: string) => `<${name}>${content}</${name}>`;
const text = (name: string, value: string | null | undefined) => el(name, escapeXml(value ?? ""));
const money = (name: string, value: number) => el(name, toFixedString(value));
const moneyIfAny = (name: string, value: number) => (value === 0 ? "" : money(name, value));

/** Builds the file; refuses a month holding a foreign document without an exchange rate, naming it. */
export function buildJpkV7m(period: JpkPeriod, data: JpkPeriodData, purpose: 1 | 2, now: Date = new Date()): string {
  const unconverted = data.documents.filter((d) => data.unconverted.has(d.id));
  if (unconverted.length > 0) {
    throw new Error(`Plik JPK_V7M nie został utworzony. ${unconverted.map((d) => noRateMessage(data.unconverted.get(d.id) ?? "", d.doc_number)).join("; ")}`);
  }
  const { sales, purchases, totals } = jpkFigures(data);
  const salesRows = sales
    .map((row) =>
      el(
        "SprzedazWiersz",
        el("LpSprzedazy", String(row.lp)) +
          (row.buyerNip ? text("KodKrajuNadaniaTIN", "PL") + text("NrKontrahenta", row.buyerNip) : text("NrKontrahenta", "BRAK")) +
          text("NazwaKontrahenta", row.buyerName) +
          text("DowodSprzedazy", row.number) +
          text("DataWystawienia", row.issueDate) +
          (row.saleDate ? text("DataSprzedazy", row.saleDate) : "") +
          row.gtu.map((code) => el(code, "1")).join("") +
          (row.mpp ? el("MPP", "1") : "") +
          (["K_19", "K_20", "K_17", "K_18", "K_15", "K_16", "K_10", "K_13"] as const).map((k) => moneyIfAny(k, row.k[k])).join(""),
      ),
    )
    .join("");
  const purchaseRows = purchases
    .map((row) =>
      el(
        "ZakupWiersz",
        el("LpZakupu", String(row.lp)) +
          text("KodKrajuNadaniaTIN", "PL") +
          text("NrDostawcy", row.supplierNip) +
          text("NazwaDostawcy", row.supplierName) +
          text("DowodZakupu", row.number) +
          text("DataZakupu", row.purchaseDate) +
          text("DataWplywu", row.receiptDate) +
          moneyIfAny("K_42", row.K_42) +
          moneyIfAny("K_43", row.K_43),
      ),
    )
    .join("");
  return (
    '<?xml version="1.0" encoding="UTF-8"?>' +
    `<JPK xmlns="${JPK_NAMESPACE}">` +
    el(
      "Naglowek",
      '<KodFormularza kodSystemowy="JPK_V7M (2)" wersjaSchemy="1-2E">JPK_VAT</KodFormularza>' +
        el("WariantFormularza", "2") +
        el("CelZlozenia", String(purpose)) +
        text("DataWytworzeniaJPK", now.toISOString()) +
        el("NazwaSystemu", "Quorvane") +
        el("Rok", String(period.year)) +
        el("Miesiac", String(period.month)),
    ) +
    el("Podmiot1", text("NIP", data.company.nip) + text("PelnaNazwa", data.company.full_name) + text("Email", data.company.email)) +
    salesRows +
    el("SprzedazCtrl", el("LiczbaWierszySprzedazy", String(sales.length)) + money("PodatekNalezny", totals.P_38)) +
    purchaseRows +
    el("ZakupCtrl", el("LiczbaWierszyZakupow", String(purchases.length)) + money("PodatekNaliczony", totals.P_48)) +
    el(
      "Deklaracja",
      el("Naglowek", '<KodFormularzaDekl kodSystemowy="VAT-7 (22)" wersjaSchemy="1-2E">VAT-7</KodFormularzaDekl>' + el("WariantFormularzaDekl", "22")) +
        el("PozycjeSzczegolowe", money("P_38", totals.P_38) + money("P_48", totals.P_48) + money("P_51", totals.P_51) + money("P_53", totals.P_53) + money("P_54", totals.P_54)),
    ) +
    "</JPK>"
  );
}

export function jpkFileName(period: JpkPeriod, purpose: 1 | 2): string {
  return `JPK_V7M_${period.year}_${String(period.month).padStart(2, "0")}${purpose === 2 ? "_korekta" : ""}.xml`;
}

export interface JpkExportRow extends Row {
  id: string;
  period_year: number;
  period_month: number;
  is_correction: number;
  document_count: number;
  vat_due: number;
  status: string;
  generated_at: string;
  validation_errors: string | null;
}

/**
 * Builds, saves and records the month's file; false when the save dialog was
 * cancelled (nothing written or recorded). A failed write records nothing.
 * Needs the edit right on finance.
 */
export async function exportJpkFile(
  accountId: string,
  period: JpkPeriod,
  data: JpkPeriodData,
  purpose: 1 | 2,
  lastCheck: JpkValidationResult | null,
  now: Date = new Date(),
): Promise<boolean> {
  await requireModuleLevel(accountId, "finance", "edit");
  const xml = buildJpkV7m(period, data, purpose, now);
  const path = await save({ defaultPath: jpkFileName(period, purpose), filters: [{ name: "XML", extensions: ["xml"] }] });
  if (typeof path !== "string" || path === "") return false;
  await writeTextFile(path, xml);
  const summary = jpkSummary(data);
  const at = now.toISOString();
  await execute(
    `INSERT INTO jpk_exports (id, user_id, export_type, period_year, period_month, is_correction, document_count, total_output_vat,
       total_input_vat, vat_due, file_path, status, validation_errors, generated_at, created_at)
     VALUES (?, ?, 'JPK_V7M', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      uuidv4(), accountId, period.year, period.month, purpose === 2 ? 1 : 0, summary.documentCount, summary.P_38, summary.P_48, summary.P_51, path,
      lastCheck?.valid ? "validated" : "generated",
      lastCheck && !lastCheck.valid ? JSON.stringify(lastCheck.errors.map((e) => e.message)) : null,
      at, at,
    ],
  );
  return true;
}

/** The account's latest export of the month's JPK_V7M, or null when the month was never exported. */
export async function lastJpkExport(accountId: string, year: number, month: number): Promise<JpkExportRow | null> {
  const rows = await query<JpkExportRow>(
    `SELECT * FROM jpk_exports WHERE user_id = ? AND export_type = 'JPK_V7M' AND period_year = ? AND period_month = ?
      ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 1`, [accountId, year, month]);
  return rows[0] ?? null;
}

export function loadJpkHistory(accountId: string): Promise<JpkExportRow[]> {
  return query<JpkExportRow>("SELECT * FROM jpk_exports WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 50", [accountId]);
}
