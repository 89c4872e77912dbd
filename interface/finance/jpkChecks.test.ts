import { describe, expect, it } from "vitest";
import { buildJpkDeclaration, jpkIssueLines, validateJpk, type JpkPurchaseInput, type JpkSalesInput, type JpkValidationInput, type JpkValidationIssue } from "./jpkChecks";

const sale = (over: Partial<JpkSalesInput> = {}): JpkSalesInput => ({
  lp: 1, kod_kraju: "PL", nr_kontrahenta: "1111111111", nazwa_kontrahenta: "Klient", dowod_sprzedazy: "FV/1/2026",
  data_wystawienia: "2026-03-05", data_sprzedazy: "2026-03-04", gtu: [], procedury: [], kwota_netto_23: 100, kwota_vat_23: 23, ...over,
});
const purchase = (over: Partial<JpkPurchaseInput> = {}): JpkPurchaseInput => ({
  lp: 1, nr_dostawcy: "526-284-00-92", nazwa_dostawcy: "Dostawca", dowod_zakupu: "PZ/1", data_zakupu: "2026-03-02", data_wplywu: "2026-03-03",
  kwota_netto: 50, kwota_vat: 11.5, ...over,
});

function input(over: Partial<JpkValidationInput> = {}): JpkValidationInput {
  const sprzedaz = over.sprzedaz ?? [sale()];
  const zakup = over.zakup ?? [purchase()];
  return {
    period: { year: 2026, month: 3 }, purpose: 1, company: { nip: "5262840092", full_name: "Druk 3D", email: "biuro@druk3d.pl" },
    deklaracja: buildJpkDeclaration(sprzedaz, zakup, 0), sprzedaz, zakup, ...over,
  };
}
const err = (field: string, message: string, record_index?: number): JpkValidationIssue =>
  record_index === undefined ? { field, message, severity: "error" } : { field, message, record_index, severity: "error" };
const warn = (field: string, message: string, record_index?: number): JpkValidationIssue => ({ ...err(field, message, record_index), severity: "warning" });

describe("validateJpk", () => {
  it("finds nothing in an ordinary month, with both dashes and spaces in the company NIP", () => {
    expect(validateJpk(input())).toEqual({ valid: true, errors: [], warnings: [] });
    expect(validateJpk(input({ company: { nip: "526 284-00 92", full_name: "X", email: "a@b.pl" } })).valid).toBe(true);
  });

  it.each<[string, Partial<JpkValidationInput>, JpkValidationIssue[]]>([
    ["a year after 2030", { period: { year: 2031, month: 3 } }, [err("period.year", "Rok musi być liczbą całkowitą z zakresu 2020-2030 (otrzymano: 2031)")]],
    ["a fractional year", { period: { year: 2025.5, month: 3 } }, [err("period.year", "Rok musi być liczbą całkowitą z zakresu 2020-2030 (otrzymano: 2025.5)")]],
    ["month 13", { period: { year: 2026, month: 13 } }, [err("period.month", "Miesiąc musi być liczbą całkowitą z zakresu 1-12 (otrzymano: 13)")]],
    ["a blank NIP", { company: { nip: " ", full_name: "X", email: "a@b.pl" } }, [err("company.nip", "NIP jest wymagany")]],
    ["a bad NIP", { company: { nip: "5262840093", full_name: "X", email: "a@b.pl" } }, [err("company.nip", "NIP jest nieprawidłowy (wymagane 10 cyfr z poprawną sumą kontrolną)")]],
    ["no company name", { company: { nip: "5262840092", full_name: "", email: "a@b.pl" } }, [err("company.full_name", "Pełna nazwa firmy jest wymagana")]],
    ["no e-mail", { company: { nip: "5262840092", full_name: "X", email: "" } }, [err("company.email", "Adres email jest wymagany")]],
    ["an e-mail without a dot after @", { company: { nip: "5262840092", full_name: "X", email: "biuro@druk3d" } }, [err("company.email", "Adres email ma nieprawidłowy format")]],
    ["purpose 3", { purpose: 3 }, [err("purpose", "Cel złożenia musi być 1 (złożenie) lub 2 (korekta)")]],
    ["a negative declaration figure", { deklaracja: { p_10: -5, p_38: 0, p_48: 0, p_51: 0 } }, [err("deklaracja.p_10", "P_10 nie może być ujemne (wartość: -5)")]],
  ])("period, company, purpose and figures: %s", (_name, over, errors) => {
    expect(validateJpk(input(over)).errors).toEqual(errors);
  });

  it.each<[string, Partial<JpkSalesInput>, JpkValidationIssue[]]>([
    ["no issue date", { data_wystawienia: " " }, [err("sprzedaz.data_wystawienia", "Data wystawienia jest wymagana", 0)]],
    ["30 February", { data_wystawienia: "2026-02-30" }, [err("sprzedaz.data_wystawienia", 'Nieprawidłowy format daty wystawienia: "2026-02-30" (wymagany YYYY-MM-DD)', 0)]],
    ["one-digit month and day", { data_sprzedazy: "2026-3-4" }, [err("sprzedaz.data_sprzedazy", 'Nieprawidłowy format daty sprzedaży: "2026-3-4" (wymagany YYYY-MM-DD)', 0)]],
    ["no number", { dowod_sprzedazy: "" }, [err("sprzedaz.dowod_sprzedazy", "Numer dowodu sprzedaży jest wymagany", 0)]],
    ["no buyer name", { nazwa_kontrahenta: "" }, [err("sprzedaz.nazwa_kontrahenta", "Nazwa kontrahenta jest wymagana", 0)]],
    ["a bad buyer NIP", { nr_kontrahenta: "123-456-78-90" }, [err("sprzedaz.nr_kontrahenta", 'Nieprawidłowy NIP kontrahenta: "123-456-78-90"', 0)]],
    ["GTU 14 among good codes", { gtu: ["GTU-7", "GTU_14", "gtu_06"] }, [err("sprzedaz.gtu", 'Nieprawidłowy kod GTU: "GTU_14" (dozwolone: GTU_01 do GTU_13)', 0)]],
    ["an unknown procedure", { procedury: ["MPP", "XYZ"] }, [err("sprzedaz.procedury", 'Nieprawidłowy kod procedury: "XYZ"', 0)]],
    ["negative amounts", { kwota_netto_8: -10, kwota_vat_8: -0.8 }, [err("sprzedaz.kwota_netto_8", "Kwota netto 8% nie może być ujemna (wartość: -10)", 0), err("sprzedaz.kwota_vat_8", "Kwota VAT 8% nie może być ujemna (wartość: -0.8)", 0)]],
  ])("a sales row with %s", (_name, over, errors) => {
    expect(validateJpk(input({ sprzedaz: [sale(over)], deklaracja: buildJpkDeclaration([sale()], [purchase()]) })).errors).toEqual(errors);
  });

  it("does not check a foreign buyer's number as a NIP", () => {
    expect(validateJpk(input({ sprzedaz: [sale({ kod_kraju: "DE", nr_kontrahenta: "DE123456789" })] })).errors).toEqual([]);
  });

  it.each<[string, Partial<JpkPurchaseInput>, JpkValidationIssue[]]>([
    ["no purchase date", { data_zakupu: "" }, [err("zakup.data_zakupu", "Data zakupu jest wymagana", 0)]],
    ["a bad purchase date", { data_zakupu: "02.03.2026" }, [err("zakup.data_zakupu", 'Nieprawidłowy format daty zakupu: "02.03.2026" (wymagany YYYY-MM-DD)', 0)]],
    ["a bad receipt date", { data_wplywu: "2026-13-01" }, [err("zakup.data_wplywu", 'Nieprawidłowy format daty wpływu: "2026-13-01" (wymagany YYYY-MM-DD)', 0)]],
    ["no number", { dowod_zakupu: " " }, [err("zakup.dowod_zakupu", "Numer dowodu zakupu jest wymagany", 0)]],
    ["no supplier name", { nazwa_dostawcy: "" }, [err("zakup.nazwa_dostawcy", "Nazwa dostawcy jest wymagana", 0)]],
    ["a bad supplier NIP", { nr_dostawcy: "1111111112" }, [err("zakup.nr_dostawcy", 'Nieprawidłowy NIP dostawcy: "1111111112"', 0)]],
    ["negative amounts", { kwota_netto: -1, kwota_vat: -0.23 }, [err("zakup.kwota_netto", "Kwota netto nie może być ujemna (wartość: -1)", 0), err("zakup.kwota_vat", "Kwota VAT nie może być ujemna (wartość: -0.23)", 0)]],
  ])("a purchase row with %s", (_name, over, errors) => {
    const zakup = [purchase(over)];
    // The figures stay those of an ordinary month, so only the row's own findings show.
    expect(validateJpk(input({ zakup, deklaracja: buildJpkDeclaration([sale()], [purchase()]) })).errors).toEqual(errors);
  });

  it.each<[string, Partial<JpkValidationInput>, JpkValidationIssue[]]>([
    ["a repeated invoice number, on the second row naming the first", { sprzedaz: [sale(), sale({ lp: 2, dowod_sprzedazy: " FV/1/2026 " })] }, [warn("sprzedaz.dowod_sprzedazy", 'Zduplikowany numer faktury: "FV/1/2026" (pierwszy w wierszu 1)', 1)]],
    ["a sales row without amounts", { sprzedaz: [sale({ kwota_netto_23: undefined, kwota_vat_23: 0 })] }, [warn("sprzedaz.kwoty", "Wiersz sprzedaży nie zawiera żadnych kwot — sprawdź poprawność danych", 0)]],
    ["a purchase row without amounts", { zakup: [purchase({ kwota_netto: undefined, kwota_vat: undefined })] }, [warn("zakup.kwoty", "Wiersz zakupu nie zawiera żadnych kwot — sprawdź poprawność danych", 0)]],
    ["a P_38 that is not the VAT sum", { deklaracja: { p_11: 23, p_38: 23.5, p_48: 0, p_51: 23.5 } }, [warn("deklaracja.p_38", "P_38 (23.5) nie zgadza się z sumą pól VAT należnego (23). Oczekiwane: P_11 + P_13 + P_15 + P_22 + P_24 + P_26 + P_28 + P_30 + P_35 + P_37")]],
    ["a P_51 that is not P_38 - P_48", { deklaracja: { p_11: 23, p_38: 23, p_48: 11.5, p_51: 12 } }, [warn("deklaracja.p_51", "P_51 (12) nie zgadza się z różnicą P_38 - P_48 (11.5)")]],
  ])("warns, staying valid, of %s", (_name, over, warnings) => {
    const result = validateJpk(input(over));
    expect(result).toEqual({ valid: true, errors: [], warnings });
  });

  // Corrections count as their change, so a month whose corrections outweigh
  // its sales has sales figures below 0 and is still sound; a figure below 0
  // for any other reason stays an error.
  const fk = (number: string, over: Partial<JpkSalesInput>) =>
    sale({ dowod_sprzedazy: number, korekta: true, kwota_netto_23: undefined, kwota_vat_23: undefined, ...over });
  const below = (key: string, value: number, names: string) =>
    warn(`deklaracja.${key}`, `${key.toUpperCase()} jest ujemne (wartość: ${value}), bo korekty zmniejszają je bardziej, niż zwiększa je sprzedaż miesiąca: ${names}`);
  it.each<[string, JpkSalesInput[], Partial<JpkValidationInput>, boolean, JpkValidationIssue[], JpkValidationIssue[]]>([
    // 70 -> 60 at 23 %: -10 net, 16.10 - 13.80 = -2.30 VAT; P_38 = -2.30
    ["only a correction lowering an earlier month's invoice", [fk("FK/1/06/2026", { kwota_netto_23: -10, kwota_vat_23: -2.3 })], {}, true, [],
      [below("p_10", -10, '"FK/1/06/2026"'), below("p_11", -2.3, '"FK/1/06/2026"'), below("p_38", -2.3, '"FK/1/06/2026"')]],
    // 100 at 23 % sold, an earlier 200 corrected to 50: P_10 = 100 - 150 = -50, P_11 = P_38 = 23 - 34.50 = -11.50
    ["a correction outweighing the month's sale", [sale(), fk("FK/2", { kwota_netto_23: -150, kwota_vat_23: -34.5 })], {}, true, [],
      [below("p_10", -50, '"FK/2"'), below("p_11", -11.5, '"FK/2"'), below("p_38", -11.5, '"FK/2"')]],
    // P_12 = -200 and P_13 = -16 from the 8 % correction alone; P_38 = 23 - 4.60 - 16 = 2.40 stays above 0
    ["two corrections, only one of them taking a rate below 0",
      [sale(), fk("FK/3", { kwota_netto_23: -20, kwota_vat_23: -4.6 }), fk("FK/4", { kwota_netto_8: -200, kwota_vat_8: -16 })], {}, true, [],
      [below("p_12", -200, '"FK/4"'), below("p_13", -16, '"FK/4"')]],
    // no correction: an invoice below 0 is wrong, in its row and in the figures
    ["an invoice below 0", [sale({ kwota_netto_23: -10, kwota_vat_23: -2.3 })], {}, false,
      [err("deklaracja.p_10", "P_10 nie może być ujemne (wartość: -10)"), err("deklaracja.p_11", "P_11 nie może być ujemne (wartość: -2.3)"),
        err("deklaracja.p_38", "P_38 nie może być ujemne (wartość: -2.3)"),
        err("sprzedaz.kwota_netto_23", "Kwota netto 23% nie może być ujemna (wartość: -10)", 0), err("sprzedaz.kwota_vat_23", "Kwota VAT 23% nie może być ujemna (wartość: -2.3)", 0)], []],
    // the invoices alone are -100 / -23 below 0, so the corrections do not explain the figures
    ["an invoice below 0 beside a correction", [sale({ kwota_netto_23: -100, kwota_vat_23: -23 }), fk("FK/5", { kwota_netto_23: -10, kwota_vat_23: -2.3 })], {}, false,
      [err("deklaracja.p_10", "P_10 nie może być ujemne (wartość: -110)"), err("deklaracja.p_11", "P_11 nie może być ujemne (wartość: -25.3)"),
        err("deklaracja.p_38", "P_38 nie może być ujemne (wartość: -25.3)"),
        err("sprzedaz.kwota_netto_23", "Kwota netto 23% nie może być ujemna (wartość: -100)", 0), err("sprzedaz.kwota_vat_23", "Kwota VAT 23% nie może być ujemna (wartość: -23)", 0)], []],
    // the rows give P_10 = -10, the figure says -50: not what the rows sum to
    ["a figure the rows do not add up to", [fk("FK/6", { kwota_netto_23: -10, kwota_vat_23: -2.3 })],
      { deklaracja: { p_10: -50, p_11: -2.3, p_38: -2.3, p_48: 11.5, p_51: -13.8 } }, false,
      [err("deklaracja.p_10", "P_10 nie może być ujemne (wartość: -50)")], [below("p_11", -2.3, '"FK/6"'), below("p_38", -2.3, '"FK/6"')]],
    // purchases have no corrections: input VAT below 0 is wrong
    ["purchase figures below 0", [fk("FK/7", { kwota_netto_23: -10, kwota_vat_23: -2.3 })],
      { deklaracja: { p_10: -10, p_11: -2.3, p_38: -2.3, p_42: -50, p_43: -11.5, p_48: -11.5, p_51: 9.2 } }, false,
      [err("deklaracja.p_42", "P_42 nie może być ujemne (wartość: -50)"), err("deklaracja.p_43", "P_43 nie może być ujemne (wartość: -11.5)"),
        err("deklaracja.p_48", "P_48 nie może być ujemne (wartość: -11.5)")],
      [below("p_10", -10, '"FK/7"'), below("p_11", -2.3, '"FK/7"'), below("p_38", -2.3, '"FK/7"')]],
  ])("sales figures below 0: %s", (_name, sprzedaz, over, valid, errors, warnings) => {
    expect(validateJpk(input({ sprzedaz, ...over }))).toEqual({ valid, errors, warnings });
  });

  it("passes split payment as a procedure and GTU-7 as a code", () => {
    expect(validateJpk(input({ sprzedaz: [sale({ procedury: ["MPP"], gtu: ["GTU-7", " 12 "] })] })).errors).toEqual([]);
  });
});

describe("buildJpkDeclaration", () => {
  it("sums the rounded rates, sets only what is not zero, and carries an excess forward", () => {
    const sales = [sale({ kwota_netto_23: 0.333, kwota_vat_23: 0.0766 }), sale({ kwota_netto_23: 0.333, kwota_vat_23: 0.0766, kwota_zwolniona: 50 })];
    expect(buildJpkDeclaration(sales, [purchase({ kwota_vat: 30 }), purchase({ kwota_netto: 1000, kwota_vat: 230, is_srodek_trwaly: true })])).toEqual({
      p_10: 0.67, p_11: 0.15, p_18: 50, p_38: 0.15, p_40: 1000, p_41: 230, p_42: 50, p_43: 30, p_48: 260, p_51: -259.85, p_54: 259.85, p_57: 259.85,
    });
    expect(buildJpkDeclaration([sale()], [], 5)).toEqual({ p_10: 100, p_11: 23, p_38: 23, p_39: 5, p_48: 0, p_51: 18, p_53: 18 });
  });
});

describe("jpkIssueLines", () => {
  it("shows 20 of 30 errors with a line for the other 10, each with its field and row", () => {
    const issues = Array.from({ length: 30 }, (_, i) => err("sprzedaz.dowod_sprzedazy", "Numer dowodu sprzedaży jest wymagany", i));
    const { lines, more } = jpkIssueLines(issues, 20);
    expect(lines).toHaveLength(20);
    expect(lines[0]).toBe("[sprzedaz.dowod_sprzedazy] Numer dowodu sprzedaży jest wymagany (wiersz 1)");
    expect(more).toBe("...i 10 więcej");
    expect(jpkIssueLines([err("purpose", "x")], 20)).toEqual({ lines: ["[purpose] x"], more: null });
  });
});
