import { describe, expect, it } from "vitest";
import { computeDocumentLines } from "./documentTotals";
import { gtuColumn, normalizeGtuCode, suggestGtuCodes } from "./gtu";
import { detectSplitPayment, exceedsMppThreshold, matchAnnex15Items, type SplitPaymentInput } from "./splitPayment";

const NBSP = "\u00a0";
const lines = (...ls: [string, number][]) => ls.map(([description, net]) => ({ description, quantity: 1, unit_net_price: net, vat_rate: 23 }));
const input = (ls: ReturnType<typeof lines>, extra: Partial<SplitPaymentInput> = {}): SplitPaymentInput => ({
  gross_amount: computeDocumentLines(ls).totals.total_gross,
  currency: "PLN",
  items: ls.map((l) => ({ name: l.description, net_amount: l.unit_net_price })),
  ...extra,
});

describe("normalizeGtuCode", () => {
  it.each<[string, string | null]>([
    ["gtu-7", "GTU_07"], ["GTU_13", "GTU_13"], [" GTU01 ", "GTU_01"], ["6", "GTU_06"], ["Gtu_010", "GTU_10"],
    ["14", null], ["0", null], ["abc", null], ["GTU_", null], ["GTU_1.5", null], ["", null], ["-3", null],
  ])("%j → %j", (text, want) => expect(normalizeGtuCode(text)).toBe(want));

  it("stores selected codes once each, normalised", () => {
    expect(gtuColumn(["gtu-6", "GTU_06", "GTU_08", "99"])).toBe("GTU_06,GTU_08");
    expect(gtuColumn([])).toBe("");
  });
});

describe("split payment", () => {
  it.each([
    {
      name: "14,999.99 gross is below",
      ls: lines(["Usługa druku 3D", 12195.11]), gross: 14999.99,
      want: { mpp_required: false, threshold_met: false, confidence: "high", reason: `Kwota brutto nie przekracza 15${NBSP}000 PLN` },
    },
    {
      name: "exactly 15,000.00 is not above",
      ls: lines(["Laptop", 12195.12]), gross: 15000,
      want: { mpp_required: false, threshold_met: false, confidence: "high" },
    },
    {
      name: "15,001.22 with a laptop line is required by keyword",
      ls: lines(["Usługa druku 3D", 12195.11], ["Laptop Dell", 1]), gross: 15001.22,
      want: {
        mpp_required: true, threshold_met: true, annex15_detected: true, confidence: "medium",
        reason: `Kwota brutto > 15${NBSP}000 PLN i wykryto pozycje z załącznika 15: "Laptop Dell" (słowo kluczowe: laptop)`,
        matched_items: [{ name: "Laptop Dell", match_type: "keyword", match_value: "laptop" }],
      },
    },
    {
      name: "above without annex-15 lines is not required",
      ls: lines(["Usługa druku 3D", 20000]), gross: 24600,
      want: {
        mpp_required: false, threshold_met: true, annex15_detected: false, confidence: "medium",
        reason: `Kwota brutto > 15${NBSP}000 PLN, ale nie wykryto pozycji z załącznika 15. Sprawdź ręcznie kategoryzację pozycji.`,
      },
    },
  ])("$name", ({ ls, gross, want }) => {
    const i = input(ls);
    expect(i.gross_amount).toBe(gross);
    expect(detectSplitPayment(i)).toMatchObject(want);
  });

  it("keeps a manual choice whatever the amounts, with high confidence", () => {
    for (const choice of [true, false]) {
      const small = detectSplitPayment(input(lines(["Druk", 10]), { manual_override: choice }));
      const large = detectSplitPayment(input(lines(["Laptop", 20000]), { manual_override: choice }));
      for (const v of [small, large]) {
        expect(v).toMatchObject({ mpp_required: choice, confidence: "high", reason: "Ręczne ustawienie przez użytkownika" });
      }
      expect([small.threshold_met, large.threshold_met, large.annex15_detected]).toEqual([false, true, true]);
    }
  });

  it("converts a foreign gross with the rate, taking it as entered without one", () => {
    expect([
      exceedsMppThreshold(16000, "EUR"), exceedsMppThreshold(10000, "EUR"), exceedsMppThreshold(10000, "EUR", 4.3),
      exceedsMppThreshold(3488.37, "EUR", 4.3), exceedsMppThreshold(3488.38, "EUR", 4.3), exceedsMppThreshold(16000, "EUR", 0),
      exceedsMppThreshold(15000.01, null), exceedsMppThreshold(15000.01, "PLN", 0.1),
    ]).toEqual([true, false, true, false, true, true, true, true]);
    expect(detectSplitPayment({ gross_amount: 10000, currency: "EUR", fx_rate: 4.3, items: [{ name: "laptop", net_amount: 1 }] }).mpp_required).toBe(true);
    expect(detectSplitPayment({ gross_amount: 10000, currency: "EUR", items: [{ name: "laptop", net_amount: 1 }] }).mpp_required).toBe(false);
  });

  it("matches by GTU code first, else by the first keyword in table order, and suggests codes", () => {
    expect(matchAnnex15Items([
      { name: "złom stalowy", net_amount: 1 },
      { name: "Części", net_amount: 1, gtu_code: "gtu-7" },
      { name: "Licencja", net_amount: 1, gtu_code: "GTU_12" },
      { name: "Figurka", net_amount: 1 },
    ])).toEqual([
      { name: "złom stalowy", match_type: "keyword", match_value: "stal" },
      { name: "Części", match_type: "gtu", match_value: "GTU_07" },
    ]);
    expect(detectSplitPayment({ gross_amount: 20000, items: [{ name: "Części", net_amount: 1, gtu_code: "GTU_07" }] }).confidence).toBe("high");
    expect(suggestGtuCodes([{ description: "złom stalowy" }])).toEqual(["GTU_08", "GTU_05"]);
    expect(suggestGtuCodes([{ description: "Laptop Dell" }, { description: "  " }, { description: "laptop" }, { description: "Benzyna" }])).toEqual(["GTU_06", "GTU_02"]);
    expect(suggestGtuCodes([{ description: "Usługa druku 3D" }])).toEqual([]);
  });
});
