// @vitest-environment jsdom
// The pricing desk's settings sections on a real database: what each stores,
// what each refuses before a statement runs, and what a view-level account may do.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import type { ComponentType } from "react";
import { execute, query } from "../../shell/data/db";
import { initI18n } from "../../shell/i18n";
import { getPermissionCache, setPermissionCache } from "../../shell/permissions/permissions";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { renderSignedIn } from "../../admin/testing/renderSignedIn";
import PricingSettingsSection from "./PricingSettingsSection";
import AutoQuotingSettingsSection from "./AutoQuotingSettingsSection";
import CustomerScoringSettingsSection from "./CustomerScoringSettingsSection";
import DynamicPricingSettingsSection from "./DynamicPricingSettingsSection";
import MarketplacePresetsSection from "./MarketplacePresetsSection";
import { saveDynamicPricingConfig, defaultDynamicPricingForm, saveRule, newRuleForm } from "./dynamicPricingSettings";
import { saveScoringConfig, defaultScoringForm } from "./scoringSettings";
import { savePricingSettings, defaultPricingForm } from "./pricingSettings";

let host: HeadlessHost;
let seq = 0;
beforeAll(async () => {
  initI18n("en");
  host = await startHeadlessHost();
}, 60_000);
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  setPermissionCache(null);
});

async function mount(Section: ComponentType, role = "admin", drawn = true) {
  const username = `pricing-${role}-${++seq}`;
  const id = await insertUser(username, role);
  renderSignedIn(<Section />, { id, username, role });
  if (drawn) {
    await waitFor(() => expect(document.querySelector('[aria-busy="false"]')).not.toBeNull());
  } else {
    // the account's levels are in: what is hidden now stays hidden
    await waitFor(() => expect(getPermissionCache()?.userId).toBe(id));
    await act(async () => {});
  }
  return id;
}
const field = (name: string) => document.querySelector(`[name="${name}"]`) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const toasts = () => screen.queryAllByTestId("toast").map((el) => el.textContent ?? "");
const save = () => fireEvent.click(screen.getByRole("button", { name: "Save" }));
const one = async <T,>(sql: string, params: (string | number)[]) => (await query(sql, params))[0] as T;

describe.skipIf(!hostAvailable())(`pricing desk settings sections (needs ${quorvaneBinary()})`, () => {
  describe("pricing", () => {
    it("makes the missing row on first display and saves what is typed", async () => {
      const id = await mount(PricingSettingsSection);
      await waitFor(async () => expect(await query("SELECT 1 FROM settings WHERE user_id = ?", [id])).toHaveLength(1));
      expect(field("labor_rate_per_hour").value).toBe("35");
      type("currency", "eur");
      expect(field("currency").value).toBe("EUR");
      type("default_marketplace_fee_pct", "-5");
      expect(field("default_marketplace_fee_pct").value).toBe("0");
      fireEvent.change(field("vat_rate"), { target: { value: "8" } });
      type("labor_rate_per_hour", "42.5");
      save();
      await screen.findByText("Settings saved");
      const row = await one<Record<string, unknown>>(
        "SELECT currency, vat_rate, typeof(vat_rate) AS vat_type, labor_rate_per_hour, updated_at FROM settings WHERE user_id = ?", [id]);
      expect(row).toMatchObject({ currency: "EUR", vat_rate: 8, vat_type: "real", labor_rate_per_hour: 42.5 });
      expect(String(row.updated_at)).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
    });

    it.each([
      ["a margin of 100", "default_margin_percent", "100", "A margin must be below 100%"],
      ["a negative rate", "electricity_price_per_kwh", "-0.5", "A cost cannot be negative"],
      ["a currency of two letters", "currency", "EU", "Enter a three-letter currency code"],
    ])("refuses %s, keeps the typed value and writes nothing", async (_name, column, text, message) => {
      const id = await mount(PricingSettingsSection);
      await waitFor(async () => expect(await query("SELECT 1 FROM settings WHERE user_id = ?", [id])).toHaveLength(1));
      const before = await one("SELECT * FROM settings WHERE user_id = ?", [id]);
      type(column, text);
      save();
      await screen.findByText(message);
      expect(field(column).value).toBe(text);
      expect(await one("SELECT * FROM settings WHERE user_id = ?", [id])).toEqual(before);
    });

    it("refuses a form that does not parse also when a caller skips the screen", async () => {
      const id = await insertUser(`pricing-direct-${++seq}`);
      await expect(savePricingSettings(id, { ...defaultPricingForm(), vat_rate: "abc" })).rejects.toThrow("settings.errors.fixFields");
      expect(await query("SELECT 1 FROM settings WHERE user_id = ?", [id])).toEqual([]);
    });
  });

  describe("quoting defaults", () => {
    it("saves for an account without a settings row by making the row", async () => {
      const id = await mount(AutoQuotingSettingsSection);
      await screen.findByText("Auto-Quoting Parameters");
      type("quote_print_speed", "120");
      save();
      await screen.findByText("Settings saved");
      expect(await one("SELECT quote_print_speed, quote_layer_height FROM settings WHERE user_id = ?", [id]))
        .toEqual({ quote_print_speed: 120, quote_layer_height: 0.2 });
    });

    it("shows a stored layer height of 0 as 0.2 and a stored infill of 0 as 0", async () => {
      const username = `quoting-stored-${++seq}`;
      const id = await insertUser(username);
      await execute("INSERT INTO settings (user_id, quote_layer_height, quote_infill, quote_print_speed) VALUES (?, 0, 0, 70)", [id]);
      renderSignedIn(<AutoQuotingSettingsSection />, { id, username, role: "admin" });
      await waitFor(() => expect(document.querySelector('[aria-busy="false"]')).not.toBeNull());
      expect(field("quote_print_speed").value).toBe("70");
      expect([field("quote_layer_height").value, field("quote_infill").value]).toEqual(["0.2", "0"]);
    });
  });

  describe("customer scoring", () => {
    const weights = async (w: string[]) => {
      ["weight_order_count", "weight_revenue", "weight_recency", "weight_payment"].forEach((c, i) => type(c, w[i]));
    };
    it.each([
      [["150", "-50", "0", "0"], "A weight cannot be negative", null],
      [["30", "30", "30", "0"], "Saved", "Weights sum: 90.00/100 — each weight counts as its share of the sum"],
      [["33.33", "33.33", "33.34", "0"], "Saved", "Weights sum: 100.00/100"],
    ])("weights %j: %s", async (w, outcome, sumLine) => {
      const id = await mount(CustomerScoringSettingsSection);
      await screen.findByText("Scoring Configuration");
      await weights(w);
      if (sumLine) expect(screen.getByTestId("weights-sum").textContent).toBe(sumLine);
      save();
      await screen.findByText(outcome);
      const rows = await query("SELECT weight_order_count, weight_revenue, weight_recency, weight_payment FROM scoring_config WHERE user_id = ?", [id]);
      expect(rows).toEqual(outcome === "Saved" ? [{ weight_order_count: +w[0], weight_revenue: +w[1], weight_recency: +w[2], weight_payment: +w[3] }] : []);
    });

    it("refuses thresholds of 50 and 50, saves 50 and 49 twice as one row", async () => {
      const id = await mount(CustomerScoringSettingsSection);
      await screen.findByText("Scoring Configuration");
      type("vip_threshold", "50");
      type("low_threshold", "50");
      save();
      await screen.findByText("Low threshold must be less than VIP threshold");
      type("low_threshold", "49");
      save();
      await waitFor(() => expect(toasts()).toContain("Saved"));
      save();
      await waitFor(async () => expect(await query("SELECT low_threshold FROM scoring_config WHERE user_id = ?", [id])).toEqual([{ low_threshold: 49 }]));
    });

    it("lets a view-level account read but neither save nor recalculate", async () => {
      const id = await mount(CustomerScoringSettingsSection, "viewer");
      await screen.findByText("Scoring Configuration");
      expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
      expect((screen.getByRole("button", { name: /Recalculate all scores/ }) as HTMLButtonElement).disabled).toBe(true);
      await expect(saveScoringConfig(id, defaultScoringForm())).rejects.toThrow("common.notAllowed");
      expect(await query("SELECT 1 FROM scoring_config WHERE user_id = ?", [id])).toEqual([]);
    });
  });

  describe("dynamic pricing", () => {
    it.each([
      ["low 80 and high 80", { low_utilization_threshold: "80", high_utilization_threshold: "80" }, "Low threshold must be less than high threshold"],
      ["multipliers 1 and 1", { min_multiplier: "1", max_multiplier: "1" }, "Min multiplier must be less than max multiplier"],
      ["a field that is no number", { surge_pct: "" }, null],
    ])("refuses %s", async (_name, change, message) => {
      const id = await mount(DynamicPricingSettingsSection);
      await screen.findByText("Dynamic Pricing");
      for (const [column, text] of Object.entries(change)) type(column, text);
      save();
      if (message) await screen.findByText(message);
      else await screen.findByText("Saved"); // an emptied field counts as 0
      const rows = await query("SELECT surge_pct FROM dynamic_pricing_config WHERE user_id = ?", [id]);
      expect(rows).toEqual(message ? [] : [{ surge_pct: 0 }]);
    });

    it("creates the row once and keeps its id on the next save", async () => {
      const id = await mount(DynamicPricingSettingsSection);
      await screen.findByText("Dynamic Pricing");
      type("high_utilization_threshold", "85");
      type("max_multiplier", "1.25");
      save();
      await screen.findByText("Saved");
      const first = await one<{ id: string }>("SELECT id FROM dynamic_pricing_config WHERE user_id = ?", [id]);
      save();
      await waitFor(() => expect(toasts().filter((x) => x === "Saved")).toHaveLength(2));
      expect(await query("SELECT id, utilization_threshold, high_multiplier FROM dynamic_pricing_config WHERE user_id = ?", [id]))
        .toEqual([{ id: first.id, utilization_threshold: 85, high_multiplier: 1.25 }]);
    });

    it("refuses a discount of 101 before the statement, and an edit of the minimum down to 0 clears it", async () => {
      await mount(DynamicPricingSettingsSection);
      await screen.findByText("Dynamic Pricing");
      const name = `Rule ${seq}`;
      fireEvent.click(screen.getByRole("button", { name: "Add rule" }));
      type("rule_name", `  ${name}  `);
      type("rule_discount_pct", "101");
      fireEvent.click(document.querySelector('[data-testid="rule-editor"] .btn-primary') as HTMLElement);
      await screen.findByText("The discount must be between 0 and 100%");
      expect(screen.getByTestId("rule-editor")).toBeTruthy();
      type("rule_discount_pct", "7");
      type("rule_min_order_value", "100");
      fireEvent.click(document.querySelector('[data-testid="rule-editor"] .btn-primary') as HTMLElement);
      await waitFor(() => expect(screen.queryByTestId("rule-editor")).toBeNull());
      const stored = await one<{ id: string; min_order_value: number }>("SELECT id, min_order_value FROM dynamic_pricing_rules WHERE name = ?", [name]);
      expect(stored.min_order_value).toBe(100);
      const row = (await screen.findByText(name)).closest("tr") as HTMLElement;
      fireEvent.click(row.querySelector('[aria-label="edit"]') as HTMLElement);
      type("rule_min_order_value", "0");
      fireEvent.click(document.querySelector('[data-testid="rule-editor"] .btn-primary') as HTMLElement);
      await waitFor(async () => expect(await one("SELECT min_order_value FROM dynamic_pricing_rules WHERE id = ?", [stored.id])).toEqual({ min_order_value: null }));
    });

    it("refuses a view-level account's writes", async () => {
      const id = await mount(DynamicPricingSettingsSection, "viewer");
      await screen.findByText("Dynamic Pricing");
      expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
      await expect(saveDynamicPricingConfig(id, defaultDynamicPricingForm())).rejects.toThrow("common.notAllowed");
      await expect(saveRule(id, null, { ...newRuleForm(), name: "sneaky" })).rejects.toThrow("common.notAllowed");
      expect(await query("SELECT 1 FROM dynamic_pricing_rules WHERE name = 'sneaky'", [])).toEqual([]);
    });
  });

  describe("marketplace presets", () => {
    it("lists the seeded presets for an administrator and nothing for a viewer", async () => {
      await mount(MarketplacePresetsSection);
      const table = await screen.findByTestId("marketplace-presets");
      await waitFor(() => expect(table.querySelectorAll("tbody tr")).toHaveLength(5));
      expect([...table.querySelectorAll("tbody tr td:first-child")].map((td) => td.textContent)).toEqual(["Allegro", "Amazon", "Ebay", "Etsy", "Olx"]);
      expect(table.querySelector("tbody tr td.num")?.textContent).toBe("10.00%");
      cleanup();
      setPermissionCache(null);
      await mount(MarketplacePresetsSection, "viewer", false);
      expect(screen.queryByTestId("marketplace-presets")).toBeNull();
    });
  });
});
