import { describe, expect, it } from "vitest";
import { checkDocumentTotals, computeDocumentLines, splitGross, validateDocumentItems, type DocumentItemInput } from "./documentTotals";
import { saleFigures } from "../sales/salesRegister";

const line = (quantity: number, price: number, rate: number, description = "Part"): DocumentItemInput => ({
  description, quantity, unit_net_price: price, vat_rate: rate,
});

describe("computeDocumentLines", () => {
  it.each([
    // net, VAT, gross per line (quantity x price, VAT = net x rate rounded, gross = net + VAT rounded)
    [line(3, 33.333, 23), 100, 23, 123], // 99.999 -> 100.00; 99.999*0.23 = 22.99977 -> 23.00; 122.99877 -> 123.00
    [line(2, 10, 8), 20, 1.6, 21.6], // 20*0.08 = 1.60
    [line(1, 19.99, 5), 19.99, 1, 20.99], // 19.99*0.05 = 0.9995 -> 1.00
    [line(4, 2.5, 0), 10, 0, 10],
    [line(4, 2.5, -1), 10, 0, 10], // exempt bears no VAT
    [line(1, 0.575, 23), 0.58, 0.13, 0.71], // 0.575 -> 0.58; 0.13225 -> 0.13; 0.705 -> 0.71
    [line(1, 0.35, 5), 0.35, 0.02, 0.37], // 0.35*5/100 = 0.0175 -> 0.02 whatever the float order
    [line(0.5, 1.01, 23), 0.51, 0.12, 0.63], // 0.505 -> 0.51; 0.11615 -> 0.12; 0.505 + 0.12 = 0.625 -> 0.63
  ])("%j", (item, net, vat, gross) => {
    const { lines } = computeDocumentLines([item]);
    expect([lines[0].net_amount, lines[0].vat_amount, lines[0].gross_amount]).toEqual([net, vat, gross]);
  });

  it("numbers lines, fills unit and model, and sums totals from the rounded lines", () => {
    const { lines, totals } = computeDocumentLines([
      { ...line(1, 0.333, 23), model_id: "m1" },
      { ...line(1, 0.333, 23), unit: "g" },
      line(1, 0.333, -1, ""),
    ]);
    expect(lines.map((l) => [l.position, l.unit, l.model_id])).toEqual([[1, "szt.", "m1"], [2, "g", null], [3, "szt.", null]]);
    // each line's net 0.333 -> 0.33, so the totals under them say 0.99; VAT 0.07659 -> 0.08 twice, 0 exempt = 0.16;
    // gross 0.41 + 0.41 + 0.33 = 1.15, as the printed lines add up
    expect(totals).toEqual({ total_net: 0.99, total_vat: 0.16, total_gross: 1.15 });
    expect(() => checkDocumentTotals(totals)).not.toThrow();
  });
});

describe("lines priced gross", () => {
  const gross = (quantity: number, price: number, rate: number): DocumentItemInput => ({ description: "Part", quantity, unit_gross_price: price, vat_rate: rate });
  it.each([
    // gross = quantity x gross price; VAT = gross x rate / (100 + rate) rounded; net = gross - VAT; net price per unit
    [gross(10, 8.9, 23), 72.36, 16.64, 89, 7.236], // net-priced at 8.90 / 1.23 = 7.24 it billed 89.05
    [gross(1000, 8.9, 23), 7235.77, 1664.23, 8900, 7.23577],
    [gross(3, 8.9, 23), 21.71, 4.99, 26.7, 7.23666667],
    [gross(2, 0.01, 23), 0.02, 0, 0.02, 0.01],
    [gross(1, 1.08, 8), 1, 0.08, 1.08, 1],
    [gross(4, 2.5, -1), 10, 0, 10, 2.5],
    [gross(4, 2.5, 0), 10, 0, 10, 2.5],
  ])("%j", (item, net, vat, total, unitNet) => {
    const { lines, totals } = computeDocumentLines([item]);
    expect([lines[0].net_amount, lines[0].vat_amount, lines[0].gross_amount, lines[0].unit_net_price]).toEqual([net, vat, total, unitNet]);
    expect(totals).toEqual({ total_net: net, total_vat: vat, total_gross: total });
    expect(() => checkDocumentTotals(totals)).not.toThrow();
  });

  it("split a sale's gross exactly as the sale records it, every cent to 20,00 and a spread to 100 000,00", () => {
    const amounts = [...Array.from({ length: 2001 }, (_, c) => c), ...Array.from({ length: 1000 }, (_, k) => 2000 + k * 10_007)];
    for (const rate of [23, 8, 5, 0]) {
      for (const cents of amounts) {
        const total = cents / 100;
        const sale = saleFigures(1, total, 0, rate);
        const { lines } = computeDocumentLines([gross(1, total, rate)]);
        if (sale.net_price !== lines[0].net_amount || sale.vat_amount !== lines[0].vat_amount || lines[0].gross_amount !== total) {
          throw new Error(`${total} at ${rate} %: sale ${sale.net_price} + ${sale.vat_amount}, line ${JSON.stringify(splitGross(total, rate))}`);
        }
      }
    }
  });

  it("refuses a negative gross price", () => {
    expect(() => validateDocumentItems([gross(1, -0.01, 23)])).toThrow("documents.errors.invalidPrice");
  });
});

describe("validateDocumentItems", () => {
  it.each([
    [[], "documents.errors.noItems"],
    [[line(1, 1, 23, "   ")], "documents.errors.noItems"],
    [[line(0, 1, 23)], "quote.errors.invalidQuantity"],
    [[line(-2, 1, 23)], "quote.errors.invalidQuantity"],
    [[line(NaN, 1, 23)], "quote.errors.invalidQuantity"],
    [[line(1, -0.01, 23)], "documents.errors.invalidPrice"],
    [[line(1, Infinity, 23)], "documents.errors.invalidPrice"],
    [[line(1, 1, 7)], "documents.errors.invalidVatRate"],
    [[line(1, 1, "23" as unknown as number)], "documents.errors.invalidVatRate"],
    // the first failing line decides
    [[line(1, -1, 7), line(0, 1, 23)], "documents.errors.invalidPrice"],
  ])("%j -> %s", (items, key) => {
    expect(() => validateDocumentItems(items)).toThrow(key);
  });

  it("keeps a blank-described line beside a described one", () => {
    const items = [line(1, 1, 23), line(1, 1, 23, "")];
    expect(() => validateDocumentItems(items)).not.toThrow();
    expect(computeDocumentLines(items).lines).toHaveLength(2);
  });
});

describe("checkDocumentTotals", () => {
  it.each([
    [{ total_net: 0.58, total_vat: 0.13, total_gross: 0.71 }, true],
    [{ total_net: 0.1 + 0.2, total_vat: 0, total_gross: 0.3 }, true], // float noise is no mismatch
    [{ total_net: 100, total_vat: 23, total_gross: 123.01 }, false],
    [{ total_net: 100, total_vat: 23, total_gross: 122.99 }, false],
  ])("%j ok=%s", (totals, ok) => {
    const run = () => checkDocumentTotals(totals);
    if (ok) expect(run).not.toThrow();
    else expect(run).toThrow("documents.errors.totalsMismatch");
  });
});
