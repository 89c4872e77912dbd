// The month's VAT tax file from a real database: a golden file of a small
// month, its figures worked out by hand, and the export with its record.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { v4 as uuidv4 } from "uuid";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { saveCompanyInfo } from "./companyInfo";
import { createDocument } from "./documents";
import { correctionLines, createCorrection } from "./registerDocuments";
import { defaultJpkPeriod, jpkCheckRows, jpkMonthBounds, jpkSummary, loadJpkPeriod } from "./jpkData";
import { buildJpkDeclaration, validateJpk } from "./jpkChecks";
import { buildJpkV7m, exportJpkFile, jpkFileName, loadJpkHistory } from "./jpkFile";
import { findElements, valueAt } from "./ksefXmlText";

const GOLDEN = join(dirname(fileURLToPath(import.meta.url)), "testing/jpk_v7m_2026_03.xml");
const NOW = new Date("2026-04-03T08:15:30.125Z");

interface Item {
  quantity: number;
  price: number;
  rate: number;
  vat: number;
}
async function addDocument(userId: string, type: string, number: string, header: Record<string, string | number | null>, items: Item[]): Promise<void> {
  const id = uuidv4();
  const net = items.reduce((a, i) => a + i.quantity * i.price, 0);
  const vat = items.reduce((a, i) => a + i.vat, 0);
  const row: Record<string, string | number | null> = {
    id, user_id: userId, doc_type: type, doc_number: number, status: "issued", issue_date: "2026-03-10", total_net: net, total_vat: vat, total_gross: net + vat, ...header,
  };
  const names = Object.keys(row);
  await execute(`INSERT INTO documents (${names.join(", ")}) VALUES (${names.map(() => "?").join(", ")})`, Object.values(row));
  for (const [i, item] of items.entries()) {
    await execute(
      "INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount) VALUES (?, ?, ?, 'x', ?, ?, ?, ?, ?, ?)",
      [uuidv4(), id, i + 1, item.quantity, item.price, item.rate, item.quantity * item.price, item.vat, item.quantity * item.price + item.vat],
    );
  }
}

describe.skipIf(!hostAvailable())(`the JPK_V7M file (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let dir: string;
  let answers: string;
  let userId: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvane-jpk-"));
    answers = join(dir, "answers.json");
    writeFileSync(answers, "[]");
    host = await startHeadlessHost({ env: { QUORVANE_DIALOG_ANSWERS: answers } });
    userId = await insertUser("jpk-owner");
    await saveCompanyInfo(userId, { company_name: "Druk & Druk Sp. z o.o.", nip: "5262840092", email: "biuro@druk3d.pl" });
    const sale = { counterparty_name: "Klient & Syn", counterparty_nip: "1111111111", sale_date: "2026-03-09" };
    await addDocument(userId, "FV", "FV/1/2026", { ...sale, issue_date: "2026-03-02", gtu_codes: "GTU_06,12,,gtu_6", mpp_required: 1 }, [{ quantity: 1, price: 100, rate: 23, vat: 23 }]);
    await addDocument(userId, "FV", "FV/2/2026", { counterparty_name: "Jan Kowalski", issue_date: "2026-03-05" }, [
      { quantity: 1, price: 0.333, rate: 23, vat: 0.08 }, { quantity: 1, price: 50, rate: -1, vat: 0 }, { quantity: 1, price: 0.333, rate: 23, vat: 0.08 }, { quantity: 2, price: 25, rate: 0, vat: 0 },
    ]);
    await addDocument(userId, "FV", "FV/3/2026", { ...sale, issue_date: "2026-03-31 18:00:00", currency: "EUR", fx_rate: 4.3 }, [{ quantity: 1, price: 10, rate: 8, vat: 0.8 }]);
    await addDocument(userId, "PZ", "PZ/1/2026", { counterparty_name: "Hurt Sp. z o.o.", counterparty_nip: "5262840092", issue_date: "2026-03-02", sale_date: "2026-03-01" }, [{ quantity: 4, price: 250, rate: 23, vat: 230 }]);
    // Left out: not transactions, received through the e-invoicing service, another month, another account.
    for (const [type, status] of [["FV", "draft"], ["FV", "cancelled"], ["FV", "received"], ["PZ", "draft"], ["PZ", "cancelled"]]) {
      await addDocument(userId, type, `${type}/${status}`, { status }, [{ quantity: 1, price: 1000, rate: 23, vat: 230 }]);
    }
    await addDocument(userId, "FV", "FV/4/2026", { issue_date: "2026-04-01" }, [{ quantity: 1, price: 1000, rate: 23, vat: 230 }]);
    await addDocument(userId, "FV", "FV/28/2026", { issue_date: "2026-02-28" }, [{ quantity: 1, price: 1000, rate: 23, vat: 230 }]);
    await addDocument(await insertUser("jpk-other"), "FV", "FV/X", {}, [{ quantity: 1, price: 1000, rate: 23, vat: 230 }]);
  });
  afterAll(async () => {
    await host?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it("writes the month as the golden file, in the layout's element order", async () => {
    const data = await loadJpkPeriod(userId, 2026, 3);
    expect(data.documents.map((d) => d.doc_number)).toEqual(["FV/1/2026", "PZ/1/2026", "FV/2/2026", "FV/3/2026"]);
    const xml = buildJpkV7m({ year: 2026, month: 3 }, data, 1, NOW);
    // UPDATE_GOLDEN=1 rewrites the file after a deliberate change of the layout; read its diff before committing.
    if (process.env.UPDATE_GOLDEN === "1") writeFileSync(GOLDEN, `${xml}\n`);
    expect(xml).toBe(readFileSync(GOLDEN, "utf8").trimEnd());
  });

  it("gives the figures worked out by hand, in PLN at each document's rate", async () => {
    const xml = buildJpkV7m({ year: 2026, month: 3 }, await loadJpkPeriod(userId, 2026, 3), 1, NOW);
    const rows = findElements(xml, "SprzedazWiersz").map((row) => {
      const fields: Record<string, string> = {};
      for (const name of ["NrKontrahenta", "KodKrajuNadaniaTIN", "NazwaKontrahenta", "DataSprzedazy", "GTU_06", "GTU_12", "MPP", "K_19", "K_20", "K_17", "K_18", "K_10", "K_13"]) {
        const value = valueAt(xml, [name], row.start, row.end);
        if (value !== undefined) fields[name] = value;
      }
      return fields;
    });
    expect(rows).toEqual([
      { NrKontrahenta: "1111111111", KodKrajuNadaniaTIN: "PL", NazwaKontrahenta: "Klient &amp; Syn", DataSprzedazy: "2026-03-09", GTU_06: "1", GTU_12: "1", MPP: "1", K_19: "100.00", K_20: "23.00" },
      // 0.333 + 0.333 is rounded once, as a sum; 50 exempt and 50 at 0 %; no buyer number.
      { NrKontrahenta: "BRAK", NazwaKontrahenta: "Jan Kowalski", K_19: "0.67", K_20: "0.16", K_10: "50.00", K_13: "50.00" },
      // 10 EUR at 8 %, at 4.30 PLN per euro.
      { NrKontrahenta: "1111111111", KodKrajuNadaniaTIN: "PL", NazwaKontrahenta: "Klient &amp; Syn", DataSprzedazy: "2026-03-09", K_17: "43.00", K_18: "3.44" },
    ]);
    expect(xml).toContain("<GTU_06>1</GTU_06><GTU_12>1</GTU_12><GTU_06>1</GTU_06><MPP>1</MPP>");
    // P_38 = 23.00 + 0.16 + 3.44; P_48 = 230.00; P_51 = 26.60 - 230.00 < 0, so P_53 = 0 and P_54 = the excess.
    expect(xml).toContain("<PozycjeSzczegolowe><P_38>26.60</P_38><P_48>230.00</P_48><P_51>-203.40</P_51><P_53>0.00</P_53><P_54>203.40</P_54></PozycjeSzczegolowe>");
    expect(xml).toContain("<SprzedazCtrl><LiczbaWierszySprzedazy>3</LiczbaWierszySprzedazy><PodatekNalezny>26.60</PodatekNalezny></SprzedazCtrl>");
    expect(xml).toContain("<ZakupCtrl><LiczbaWierszyZakupow>1</LiczbaWierszyZakupow><PodatekNaliczony>230.00</PodatekNaliczony></ZakupCtrl>");
    expect(jpkSummary(await loadJpkPeriod(userId, 2026, 3))).toEqual({ documentCount: 4, salesCount: 3, purchaseCount: 1, P_38: 26.6, P_48: 230, P_51: -203.4 });
  });

  it("feeds the checks rows they find sound, and names the files of a submission and a correction", async () => {
    const data = await loadJpkPeriod(userId, 2026, 3);
    const { sprzedaz, zakup } = jpkCheckRows(data);
    const result = validateJpk({
      period: { year: 2026, month: 3 }, purpose: 1, company: data.company, deklaracja: buildJpkDeclaration(sprzedaz, zakup, 0), sprzedaz, zakup,
    });
    expect(result).toEqual({ valid: true, errors: [], warnings: [] });
    expect(jpkFileName({ year: 2025, month: 3 }, 1)).toBe("JPK_V7M_2025_03.xml");
    expect(jpkFileName({ year: 2025, month: 3 }, 2)).toBe("JPK_V7M_2025_03_korekta.xml");
    expect(jpkMonthBounds(2025, 12)).toEqual(["2025-12-01", "2026-01-01"]);
    expect(defaultJpkPeriod(new Date(2026, 0, 15))).toEqual({ year: 2025, month: 12 });
    expect(defaultJpkPeriod(new Date(2026, 2, 1, 0, 5))).toEqual({ year: 2026, month: 2 });
  });

  it("saves the file where the user chooses and records it, and records nothing when the dialog is cancelled", async () => {
    const data = await loadJpkPeriod(userId, 2026, 3);
    const path = join(dir, "out.xml");
    const failedCheck = { valid: false, errors: [{ field: "company.email", message: "Adres email jest wymagany", severity: "error" as const }], warnings: [] };
    writeFileSync(answers, JSON.stringify([{ kind: "save", cancel: true }, { kind: "save", path }]));
    expect(await exportJpkFile(userId, { year: 2026, month: 3 }, data, 2, failedCheck, NOW)).toBe(false);
    expect(await loadJpkHistory(userId)).toEqual([]);
    expect(await exportJpkFile(userId, { year: 2026, month: 3 }, data, 2, failedCheck, NOW)).toBe(true);
    expect(readFileSync(path, "utf8")).toBe(buildJpkV7m({ year: 2026, month: 3 }, data, 2, NOW));
    const [row] = await loadJpkHistory(userId);
    expect(row).toMatchObject({
      export_type: "JPK_V7M", period_year: 2026, period_month: 3, is_correction: 1, correction_number: 0, document_count: 4, total_output_vat: 26.6,
      total_input_vat: 230, vat_due: -203.4, file_path: path, status: "generated", validation_errors: '["Adres email jest wymagany"]',
      generated_at: "2026-04-03T08:15:30.125Z", sent_at: null,
    });
  });

  describe("corrections and documents without an exchange rate", () => {
    let owner: string;
    const sale = { counterparty_name: "Klient", counterparty_nip: "1111111111", sale_date: "2026-05-04" };
    // A correction as the dialog stores it: the invoice's lines with the corrected quantity and price.
    const correct = async (invoiceId: string, issueDate: string, change: (line: { quantity: number; unitPrice: number; vat_rate: number }) => void) => {
      const lines = await correctionLines(owner, invoiceId);
      lines.forEach(change);
      const fk = await createCorrection(owner, invoiceId, "Rabat", lines);
      await execute("UPDATE documents SET issue_date = ? WHERE id = ?", [issueDate, fk.id]);
      return fk;
    };
    const rowsOf = (xml: string) => findElements(xml, "SprzedazWiersz").map((row) => {
      const fields: Record<string, string> = {};
      for (const name of ["DowodSprzedazy", "K_19", "K_20", "K_17", "K_18"]) {
        const value = valueAt(xml, [name], row.start, row.end);
        if (value !== undefined) fields[name] = value;
      }
      return fields;
    });

    beforeAll(async () => {
      owner = await insertUser("jpk-corrections");
      await saveCompanyInfo(owner, { company_name: "Druk", nip: "5262840092", email: "biuro@druk3d.pl" });
      const a = await createDocument(owner, "FV", { ...sale, issue_date: "2026-05-04" }, [{ description: "Figurka", quantity: 1, unit_net_price: 100, vat_rate: 23 }], { now: NOW });
      const b = await createDocument(owner, "FV", { ...sale, issue_date: "2026-05-05" }, [{ description: "Uchwyt", quantity: 2, unit_net_price: 50, vat_rate: 8 }], { now: NOW });
      await correct(a.id, "2026-05-10", (l) => (l.unitPrice = 80)); // 100 -> 80
      await correct(a.id, "2026-05-11", (l) => (l.unitPrice = 70)); // 80 -> 70: against the first correction, not the invoice
      await correct(b.id, "2026-05-12", (l) => (l.quantity = 3)); // 2 -> 3 units of 50
      await correct(a.id, "2026-06-02", (l) => (l.unitPrice = 60)); // next month: 70 -> 60
    });

    it("writes each correction as the change it makes to the state it corrects", async () => {
      const may = await loadJpkPeriod(owner, 2026, 5);
      const xml = buildJpkV7m({ year: 2026, month: 5 }, may, 1, NOW);
      expect(rowsOf(xml).map((r) => [r.K_19, r.K_20, r.K_17, r.K_18])).toEqual([
        ["100.00", "23.00", undefined, undefined], // FV: 100 at 23 %
        [undefined, undefined, "100.00", "8.00"], // FV: 2 x 50 at 8 %
        ["-20.00", "-4.60", undefined, undefined], // FK: 80 - 100 = -20, VAT 18.40 - 23.00 = -4.60
        ["-10.00", "-2.30", undefined, undefined], // FK: 70 - 80 = -10, VAT 16.10 - 18.40 = -2.30
        [undefined, undefined, "50.00", "4.00"], // FK: 150 - 100 = 50, VAT 12.00 - 8.00 = 4.00
      ]);
      // P_38 = 23.00 + 8.00 - 4.60 - 2.30 + 4.00 = 28.10 (not 23 + 8 + 18.40 + 16.10 + 12 = 77.50)
      expect(xml).toContain("<PodatekNalezny>28.10</PodatekNalezny>");
      expect(xml).toContain("<P_38>28.10</P_38><P_48>0.00</P_48><P_51>28.10</P_51><P_53>28.10</P_53><P_54>0.00</P_54>");
      expect(jpkSummary(may)).toMatchObject({ salesCount: 5, P_38: 28.1, P_51: 28.1 });
      // the corrections' amounts below 0 are their change, not a fault
      const { sprzedaz, zakup } = jpkCheckRows(may);
      expect(validateJpk({ period: { year: 2026, month: 5 }, purpose: 1, company: may.company, deklaracja: buildJpkDeclaration(sprzedaz, zakup, 0), sprzedaz, zakup }))
        .toEqual({ valid: true, errors: [], warnings: [] });

      // June holds only the last correction: 60 - 70 = -10, VAT 13.80 - 16.10 = -2.30; P_51 = -2.30, so P_54 = 2.30
      const juneData = await loadJpkPeriod(owner, 2026, 6);
      const june = buildJpkV7m({ year: 2026, month: 6 }, juneData, 1, NOW);
      expect(rowsOf(june).map((r) => [r.K_19, r.K_20])).toEqual([["-10.00", "-2.30"]]);
      expect(june).toContain("<P_38>-2.30</P_38><P_48>0.00</P_48><P_51>-2.30</P_51><P_53>0.00</P_53><P_54>2.30</P_54>");
      // a sound month: P_10 = -10, P_11 = P_38 = -2.30 come from the correction alone, a warning naming it
      const juneRows = jpkCheckRows(juneData);
      const juneCheck = validateJpk({ period: { year: 2026, month: 6 }, purpose: 1, company: juneData.company, deklaracja: buildJpkDeclaration(juneRows.sprzedaz, juneRows.zakup, 0), ...juneRows });
      const fkNumber = juneData.documents[0].doc_number;
      expect([juneCheck.valid, juneCheck.errors, juneCheck.warnings.map((w) => [w.field, w.message.includes(`"${fkNumber}"`)])]).toEqual([true, [], [
        ["deklaracja.p_10", true], ["deklaracja.p_11", true], ["deklaracja.p_38", true],
      ]]);
    });

    it("converts nothing at a rate of 1: a foreign document without a rate is an error of the check and the export refuses it", async () => {
      const account = await insertUser("jpk-no-rate");
      await saveCompanyInfo(account, { company_name: "Druk", nip: "5262840092", email: "biuro@druk3d.pl" });
      await addDocument(account, "FV", "FV/EUR/1", { ...sale, currency: "EUR", fx_rate: null }, [{ quantity: 1, price: 100, rate: 23, vat: 23 }]);
      await addDocument(account, "FV", "FV/PLN/1", sale, [{ quantity: 1, price: 10, rate: 23, vat: 2.3 }]);
      await addDocument(account, "PZ", "PZ/USD/1", { ...sale, currency: "USD", fx_rate: 0 }, [{ quantity: 1, price: 50, rate: 23, vat: 11.5 }]);
      const data = await loadJpkPeriod(account, 2026, 3);
      const { sprzedaz, zakup } = jpkCheckRows(data);
      const result = validateJpk({ period: { year: 2026, month: 3 }, purpose: 1, company: data.company, deklaracja: buildJpkDeclaration(sprzedaz, zakup, 0), sprzedaz, zakup });
      expect([result.valid, result.errors.map((e) => [e.field, e.record_index, e.message])]).toEqual([false, [
        ["sprzedaz.kurs_waluty", 0, 'Brak kursu waluty EUR dla dokumentu "FV/EUR/1" — kwot nie można przeliczyć na PLN'],
        ["zakup.kurs_waluty", 0, 'Brak kursu waluty USD dla dokumentu "PZ/USD/1" — kwot nie można przeliczyć na PLN'],
      ]]);
      // the screen counts only what it can give in PLN: 2.30
      expect(jpkSummary(data)).toMatchObject({ documentCount: 3, P_38: 2.3, P_48: 0 });

      const path = join(dir, "no-rate.xml");
      writeFileSync(answers, JSON.stringify([{ kind: "save", path }]));
      await expect(exportJpkFile(account, { year: 2026, month: 3 }, data, 1, result, NOW)).rejects.toThrow(
        'Plik JPK_V7M nie został utworzony. Brak kursu waluty EUR dla dokumentu "FV/EUR/1" — kwot nie można przeliczyć na PLN; Brak kursu waluty USD dla dokumentu "PZ/USD/1"',
      );
      expect(await loadJpkHistory(account)).toEqual([]);
      expect(existsSync(path)).toBe(false);
    });
  });

  it("lets only an account with the edit right on finance export", async () => {
    const viewer = await insertUser("jpk-viewer", "viewer");
    const path = join(dir, "viewer.xml");
    writeFileSync(answers, JSON.stringify([{ kind: "save", path }]));
    await expect(exportJpkFile(viewer, { year: 2026, month: 3 }, await loadJpkPeriod(viewer, 2026, 3), 1, null, NOW)).rejects.toThrow();
    expect(await query("SELECT id FROM jpk_exports WHERE user_id = ?", [viewer])).toEqual([]);
  });
});
