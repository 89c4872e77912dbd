import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { insertUser } from "../shell/testing/testDb";
import { useSuiteHost } from "../sales/testing/salesRows";
import { todayIso } from "../finance/currencies";
import { colourPreview, materialDefaults, normaliseColourText, weighingHistory, withMode, type ColourValue } from "./filamentRules";
import { NEW_FILAMENT_FORM, checkedFilamentForm, type FilamentForm } from "./filamentForm";
import { deleteFilaments, getFilament, latestMeasurements, listFilaments, listFilamentsPage, recentMeasurements, recordWeighing, saveFilament } from "./filaments";
import { getConsumptionForecasts } from "../planning/analytics/consumption";
import { refusedField } from "../shell/components/fieldError";
import { sortRows } from "../shell/table/sortRows";

describe("material defaults", () => {
  it.each([
    ["PA-CF", "", { is_abrasive: true, requires_drying: true, requires_chamber: false, density: null }],
    ["PETG-CF", "", { is_abrasive: true, requires_drying: true, requires_chamber: false, density: null }],
    ["pla-cf", "", { is_abrasive: true, requires_drying: false, requires_chamber: false, density: null }],
    ["PA", "", { is_abrasive: false, requires_drying: true, requires_chamber: true, density: 1.14 }],
    ["PETG", "", { is_abrasive: false, requires_drying: false, requires_chamber: false, density: 1.27 }],
    ["PETG", "1.3", { is_abrasive: false, requires_drying: false, requires_chamber: false, density: null }],
    ["ASA-GF", null, { is_abrasive: true, requires_drying: false, requires_chamber: false, density: null }],
  ])("%s with density %o", (material, density, expected) => {
    expect(materialDefaults(material, density)).toEqual(expected);
  });
});

describe("colours", () => {
  it.each([
    ["ABC", "#abc"],
    ["  #FFAA00 ", "#ffaa00"],
    ["ff00ff99", "#ff00ff"],
    ["red", "#red"],
  ])("typed %o is kept as %o", (typed, kept) => expect(normaliseColourText(typed)).toBe(kept));

  const base: ColourValue = { mode: "solid", primary: "#111111", secondary: null, tertiary: null };
  it.each([
    ["gradient_2", base, { secondary: "#5bc7c2", tertiary: null }],
    ["gradient_3", { ...base, secondary: "#222222" }, { secondary: "#222222", tertiary: "#7ba8ff" }],
    ["solid", { ...base, mode: "gradient_3" as const, secondary: "#222222", tertiary: "#333333" }, { secondary: null, tertiary: null }],
  ] as const)("switching to %s", (mode, value, expected) => expect(withMode(value, mode)).toMatchObject({ mode, ...expected }));

  it("previews a three-colour gradient, a missing colour taking the primary", () => {
    expect(colourPreview({ mode: "gradient_3", primary: "#111111", secondary: null, tertiary: "#333333" })).toBe("linear-gradient(135deg, #111111, #111111, #333333)");
    expect(colourPreview({ mode: "solid", primary: "#abcdef", secondary: "#000000", tertiary: null })).toBe("#abcdef");
  });
});

describe("filament form", () => {
  it.each([
    [{ name: "  " }, "filaments.errors.nameRequired", "name"],
    [{ weight_current_g: "12,5x" }, "filaments.errors.weightInvalid", "weight_current_g"],
    [{ weight_current_g: "1200" }, "filaments.errors.currentAboveInitial", "weight_current_g"],
    [{ volume_ml: "500", volume_remaining_ml: "500,5" }, "filaments.errors.remainingAboveVolume", "volume_remaining_ml"],
    [{ purchase_price: "-3" }, "filaments.errors.priceInvalid", "purchase_price"],
    [{ density_g_cm3: "abc" }, "filaments.errors.densityInvalid", "density_g_cm3"],
    [{ color_primary: "#12" }, "filaments.errors.colourInvalid", null],
  ])("refuses %o with its reason, naming the field typed", (patch, key, field) => {
    let refusal: unknown;
    try {
      checkedFilamentForm({ ...NEW_FILAMENT_FORM, name: "Spool", ...patch });
    } catch (error) {
      refusal = error;
    }
    expect((refusal as Error).message).toBe(key);
    expect(refusedField(refusal)).toBe(field);
  });

  it("reads decimal commas and leaves empty optional numbers empty", () => {
    const v = checkedFilamentForm({ ...NEW_FILAMENT_FORM, name: "Spool", purchase_price: "89,99", density_g_cm3: "" });
    expect(v).toMatchObject({ purchase_price: 89.99, density_g_cm3: null, weight_initial_g: 1000, diameter_mm: 1.75, is_abrasive: 0 });
  });
});

describe("weighing history", () => {
  it("takes each row's before weight from the next older measurement", () => {
    const rows = weighingHistory([
      { id: "c", weight_g: 700, measured_at: "2026-05-03", notes: "batch:1234567890" },
      { id: "b", weight_g: 790, measured_at: "2026-05-02", notes: null },
      { id: "a", weight_g: 812, measured_at: "2026-05-01", notes: null },
    ]);
    expect(rows.map((r) => [r.before, r.after, r.consumed, r.batch])).toEqual([[790, 700, 90, "12345678"], [812, 790, 22, null], [812, 812, 0, null]]);
  });

  it("shows the oldest weighing from the weight it was weighed from, not from its own", () => {
    const rows = weighingHistory([
      { id: "b", weight_g: 700, weight_before_g: 760, measured_at: "2026-05-02", notes: null },
      { id: "a", weight_g: 790, weight_before_g: 812, measured_at: "2026-05-01", notes: null },
    ]);
    expect(rows.map((r) => [r.before, r.after, r.consumed])).toEqual([[790, 700, 90], [812, 790, 22]]);
  });
});

describe("filaments over a real database", () => {
  useSuiteHost();
  let account: string;
  let other: string;
  beforeAll(async () => {
    account = await insertUser(`fil-${uuidv4()}`);
    other = await insertUser(`fil-other-${uuidv4()}`);
  });
  const form = (patch: Partial<FilamentForm>): FilamentForm => ({ ...NEW_FILAMENT_FORM, name: "Spool", ...patch });
  const byId = async (id: string) => (await listFilaments(account)).find((f) => f.id === id)!;

  it("a purchase in EUR needs a stored rate on or before today; PLN takes rate 1 dated today", async () => {
    const now = new Date("2026-06-10T12:00:00Z");
    await expect(saveFilament(account, null, form({ currency: "EUR" }), now)).rejects.toThrow("currencies.noRate");
    expect(await query("SELECT id FROM filaments WHERE user_id = ? AND currency = 'EUR'", [account])).toEqual([]);
    await execute("INSERT INTO fx_rates (id, table_code, currency_code, rate_date, rate_mid) VALUES (?, 'A', 'EUR', '2026-06-08', 4.27)", [uuidv4()]);
    const eur = await saveFilament(account, null, form({ currency: "EUR", purchase_price: "20" }), now);
    expect(await byId(eur)).toMatchObject({ currency: "EUR", fx_rate: 4.27, fx_rate_date: "2026-06-08", purchase_price: 20 });
    const pln = await saveFilament(account, null, form({}), now);
    expect(await byId(pln)).toMatchObject({ currency: "PLN", fx_rate: 1, fx_rate_date: todayIso(now) });
  });

  it("a changed price writes its history row with the change, an unchanged one none", async () => {
    const id = await saveFilament(account, null, form({ purchase_price: "80" }));
    await saveFilament(account, await byId(id), form({ purchase_price: "95,5", reorder_point_g: "300" }));
    await saveFilament(account, await byId(id), form({ purchase_price: "95.50", notes: "same price" }));
    expect(await query("SELECT entity_type, field_name, old_value, new_value FROM price_history WHERE entity_id = ?", [id])).toEqual([
      { entity_type: "filament", field_name: "purchase_price", old_value: 80, new_value: 95.5 },
    ]);
    expect(await byId(id)).toMatchObject({ purchase_price: 95.5, reorder_point_g: null, notes: "same price" });
  });

  it.each([
    ["200", 200],
    ["150,5", 150.5],
    ["", null],
  ])("a new filament keeps the reorder point typed (%o)", async (typed, stored) => {
    const id = await saveFilament(account, null, form({ reorder_point_g: typed }));
    expect((await byId(id)).reorder_point_g).toBe(stored);
  });

  it("another account's filament is neither changed nor given a history row", async () => {
    const theirs = await saveFilament(other, null, form({ purchase_price: "10" }));
    const row = (await listFilaments(other)).find((f) => f.id === theirs)!;
    await expect(saveFilament(account, row, form({ purchase_price: "99" }))).rejects.toThrow("filaments.errors.gone");
    expect(await query("SELECT purchase_price FROM filaments WHERE id = ?", [theirs])).toEqual([{ purchase_price: 10 }]);
    expect(await query("SELECT id FROM price_history WHERE entity_id = ?", [theirs])).toEqual([]);
  });

  it("weighing 812 g before and 790 g after stores one measurement of 790 g", async () => {
    const id = await saveFilament(account, null, form({ weight_current_g: "812" }));
    await expect(recordWeighing(account, { id }, 780, 790)).rejects.toThrow("filamentWeight.errors.afterAboveBefore");
    await expect(recordWeighing(account, { id }, Number.NaN, 790)).rejects.toThrow("filamentWeight.errors.invalid");
    await recordWeighing(account, { id }, 812, 790);
    const measured = await recentMeasurements(account, id);
    expect(measured.map((m) => m.weight_g)).toEqual([790]);
    expect((await byId(id)).weight_current_g).toBe(790);
    expect(weighingHistory(measured).map((h) => [h.before, h.after, h.consumed])).toEqual([[812, 790, 22]]);
  });

  it("the newest weighing per filament is read across both stored time forms", async () => {
    const id = await saveFilament(account, null, form({}));
    await execute("INSERT INTO weight_measurements (id, filament_id, user_id, weight_g, measured_at) VALUES (?, ?, ?, 900, '2026-05-02 08:00:00')", [uuidv4(), id, account]);
    await execute("INSERT INTO weight_measurements (id, filament_id, user_id, weight_g, measured_at) VALUES (?, ?, ?, 950, '2026-05-02T07:00:00.000Z')", [uuidv4(), id, account]);
    expect((await latestMeasurements(account)).get(id)).toBe("2026-05-02 08:00:00");
  });

  it("a bulk delete counts what it deleted and what was not the account's", async () => {
    const a = await saveFilament(account, null, form({}));
    const b = await saveFilament(account, null, form({}));
    const theirs = await saveFilament(other, null, form({}));
    expect(await deleteFilaments(account, [a, theirs, b])).toEqual({ success: 2, skipped: 1, failed: 0 });
    expect(await query("SELECT id FROM filaments WHERE id IN (?, ?, ?)", [a, b, theirs])).toEqual([{ id: theirs }]);
  });

  it("reads the list a page at a time, newest first, searching name, brand, colour and material among all filaments", async () => {
    const owner = await insertUser(`filaments-page-${uuidv4()}`);
    const ids: string[] = [];
    for (let i = 0; i < 6; i++) {
      ids.push(await saveFilament(owner, null, form({ name: `Szpula ${i}`, brand: i === 1 ? "Fiberlogy ŁÓDŹ" : "", color: i === 2 ? "Żółty" : "", material: i === 3 ? "PETG" : "PLA" })));
      await execute("UPDATE filaments SET created_at = ? WHERE id = ?", [`2026-01-0${i + 1}T10:00:00Z`, ids[i]]);
    }
    await saveFilament(other, null, form({ name: "Cudza", brand: "Fiberlogy ŁÓDŹ" }));
    const names = async (search: string, page = 1, pageSize = 4) => {
      const read = await listFilamentsPage(owner, { page, pageSize, search });
      return { total: read.total, names: read.rows.map((f) => f.name) };
    };
    expect(await names("")).toEqual({ total: 6, names: ["Szpula 5", "Szpula 4", "Szpula 3", "Szpula 2"] });
    expect(await names("", 2)).toEqual({ total: 6, names: ["Szpula 1", "Szpula 0"] });
    expect(await names("łódź")).toEqual({ total: 1, names: ["Szpula 1"] });
    expect(await names("ŻÓŁ")).toEqual({ total: 1, names: ["Szpula 2"] });
    expect(await names("petg")).toEqual({ total: 1, names: ["Szpula 3"] });
    // The list carries the columns it shows; the editor reads the whole row, of the account only.
    const [row] = (await listFilamentsPage(owner, { pageSize: 1 })).rows;
    expect(row).not.toHaveProperty("notes");
    expect(await getFilament(owner, row.id)).toMatchObject({ id: row.id, notes: null, diameter_mm: 1.75 });
    expect(await getFilament(other, row.id)).toBeNull();
    expect((await getConsumptionForecasts(owner, undefined, [ids[0], ids[1]])).map((f) => f.filament_id).sort()).toEqual([ids[0], ids[1]].sort());
    expect([...(await latestMeasurements(owner, []))]).toEqual([]);
  });

  it("finds exactly the filaments the page's rule keeps (in any letter case) and sorts the whole list, not the page", async () => {
    const owner = await insertUser(`filaments-rule-${uuidv4()}`);
    const texts = [
      { name: "Größe Rot", brand: "STRAẞE", color: "Grün", material: "PLA" }, { name: "Łódź", brand: "Äpfel", color: "Żółty", material: "PETG" },
      { name: "Śnieg", brand: "", color: "biały", material: "ASA" }, { name: "ćma", brand: "Übung", color: "", material: "PLA" },
    ];
    for (let i = 0; i < 12; i++) {
      const id = await saveFilament(owner, null, form({ ...texts[i % 4], weight_current_g: String(((i * 5) % 7) * 100) }));
      await execute("UPDATE filaments SET created_at = ? WHERE id = ?", [`2026-02-${String(i + 1).padStart(2, "0")}T10:00:00Z`, id]);
    }
    const all = (await listFilamentsPage(owner, { pageSize: 100 })).rows;
    const byRule = (text: string) => all
      .filter((f) => [f.name, f.brand, f.color, f.material].some((t) => t?.toLocaleLowerCase().includes(text.trim().toLocaleLowerCase())))
      .map((f) => f.id);
    for (const text of ["größe", "GRÖSSE", "straße", "äPF", "łódź", "ŻÓŁ", "ŚNIEG", "übung", "ĆMA", "grün ", "e", "nic"]) {
      const read = await listFilamentsPage(owner, { pageSize: 100, search: text });
      expect({ text, ids: read.rows.map((f) => f.id), total: read.total }).toEqual({ text, ids: byRule(text), total: byRule(text).length });
    }
    const sorted = [];
    for (let page = 1; page <= 3; page++) {
      sorted.push(...(await listFilamentsPage(owner, { page, pageSize: 5, sort: { key: "weight_current_g", direction: "desc" } })).rows.map((f) => f.id));
    }
    expect(sorted).toEqual(sortRows(all, (f) => f.weight_current_g, "desc").map((f) => f.id));
  });

  it("sorts names across pages in the interface's language: a name past z by code point comes where its alphabet puts it", async () => {
    const owner = await insertUser(`filaments-collation-${uuidv4()}`);
    const names = ["Żółty", "Ölgrün", "Zielony", "śliwkowy", "Łososiowy", "Srebrny", "Ćmawy", "Turkusowy", "Ceglasty", "ŁOSOSIOWY", "Lazurowy", "Ozon", "Beżowy", "Źródlany"];
    for (const [i, name] of names.entries()) {
      const id = await saveFilament(owner, null, form({ name }));
      await execute("UPDATE filaments SET created_at = ? WHERE id = ?", [`2026-03-${String(i + 1).padStart(2, "0")}T10:00:00Z`, id]);
    }
    const all = (await listFilamentsPage(owner, { pageSize: 100 })).rows; // newest first
    const sortedIn = async (language: string, direction: "asc" | "desc") => {
      const read = [];
      for (let page = 1; page <= 3; page++) read.push(...(await listFilamentsPage(owner, { page, pageSize: 5, sort: { key: "name", direction, language } })).rows.map((f) => f.name));
      return read;
    };
    // Polish: ć after c, ł after l, ś after s, z < ź < ż; case variants keep the newest-first order.
    expect(await sortedIn("pl", "asc")).toEqual([
      "Beżowy", "Ceglasty", "Ćmawy", "Lazurowy", "ŁOSOSIOWY", "Łososiowy", "Ölgrün", "Ozon", "Srebrny", "śliwkowy", "Turkusowy", "Zielony", "Źródlany", "Żółty",
    ]);
    // Each language sorts as the page's own compare in that language does, in both directions.
    for (const language of ["pl", "en", "de"]) {
      const compare = new Intl.Collator(language, { sensitivity: "accent" }).compare;
      const asc = [...all].sort((a, b) => compare(a.name, b.name)).map((f) => f.name);
      const desc = [...all].sort((a, b) => compare(b.name, a.name)).map((f) => f.name);
      expect({ language, asc: await sortedIn(language, "asc"), desc: await sortedIn(language, "desc") }).toEqual({ language, asc, desc });
    }
  });
});
