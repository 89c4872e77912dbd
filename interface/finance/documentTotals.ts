// Document lines and totals. Amounts are in the document's currency; every
// rounding goes through the one money helper and totals are compared in
// whole cents, so the result does not depend on float noise.
import { roundMoney, toCents } from "../shell/money";

/** VAT rate codes; -1 is the exempt rate, printed "zw.", and bears no VAT. */
export const vatRates = [23, 8, 5, 0, -1] as const;
export type VatRate = (typeof vatRates)[number];
export const EXEMPT_RATE: VatRate = -1;

export function isVatRate(rate: unknown): rate is VatRate {
  return typeof rate === "number" && (vatRates as readonly number[]).includes(rate);
}

interface ItemBase {
  description: string;
  model_id?: string | null;
  quantity: number;
  unit?: string | null;
  vat_rate: number;
}

/** A line priced net: VAT is added to quantity x net price. */
export interface NetPricedItem extends ItemBase {
  unit_net_price: number;
  unit_gross_price?: undefined;
}

/**
 * A line priced gross, as a sale at a gross price is: its gross is fixed and
 * its VAT is taken out of it, so the document totals what was sold.
 */
export interface GrossPricedItem extends ItemBase {
  unit_gross_price: number;
  unit_net_price?: undefined;
}

export type DocumentItemInput = NetPricedItem | GrossPricedItem;

export interface ComputedLine {
  position: number;
  description: string;
  model_id: string | null;
  quantity: number;
  unit: string;
  unit_net_price: number;
  /** The gross price of one unit of a line priced gross, else null. */
  unit_gross_price: number | null;
  vat_rate: VatRate;
  net_amount: number;
  vat_amount: number;
  gross_amount: number;
}

export interface DocumentTotals {
  total_net: number;
  total_vat: number;
  total_gross: number;
}

/**
 * Refuses a line list a document cannot be made of; the first failing line
 * stops the check. Throws with a dictionary key as the message.
 */
export function validateDocumentItems(items: readonly DocumentItemInput[], options: { zeroQuantity?: boolean } = {}): void {
  if (!Array.isArray(items) || !items.some((item) => typeof item?.description === "string" && item.description.trim() !== "")) {
    throw new Error("documents.errors.noItems");
  }
  for (const item of items) {
    // A quantity or price that is no finite number is refused like a bad one, never carried as NaN.
    // A correction may bring a line down to nothing.
    const lowest = options.zeroQuantity ? 0 : Number.MIN_VALUE;
    if (typeof item.quantity !== "number" || !Number.isFinite(item.quantity) || item.quantity < lowest) {
      throw new Error("quote.errors.invalidQuantity");
    }
    const price = item.unit_gross_price ?? item.unit_net_price;
    if (typeof price !== "number" || !Number.isFinite(price) || price < 0) {
      throw new Error("documents.errors.invalidPrice");
    }
    if (!isVatRate(item.vat_rate)) throw new Error("documents.errors.invalidVatRate");
  }
}

/**
 * The VAT inside a gross amount (gross x rate / (100 + rate), rounded) and the
 * net that remains, so that net + VAT is the gross to the cent.
 */
export function splitGross(gross: number, rate: number): { net: number; vat: number } {
  const whole = roundMoney(gross);
  const vat = rate === EXEMPT_RATE || rate === 0 ? 0 : roundMoney((whole * rate) / (100 + rate));
  return { net: (toCents(whole) - toCents(vat)) / 100, vat };
}

// A gross-priced line's net price is what its net comes to per unit; the
// e-invoice carries unit prices to eight places.
function lineAmounts(item: DocumentItemInput, rate: VatRate): { unitNet: number; net: number; vat: number; gross: number } {
  if (item.unit_gross_price !== undefined) {
    const gross = roundMoney(item.quantity * item.unit_gross_price);
    const { net, vat } = splitGross(gross, rate);
    // A line corrected to nothing keeps the net price of one unit.
    const unitNet = item.quantity > 0 ? net / item.quantity : rate > 0 ? (item.unit_gross_price * 100) / (100 + rate) : item.unit_gross_price;
    return { unitNet: roundMoney(unitNet, 8), net, vat, gross };
  }
  const exact = item.quantity * item.unit_net_price;
  const net = roundMoney(exact);
  const vat = rate === EXEMPT_RATE ? 0 : roundMoney((exact * rate) / 100);
  return { unitNet: item.unit_net_price, net, vat, gross: (toCents(net) + toCents(vat)) / 100 };
}

/** The stored amounts of a line, as every total is made of them. */
export interface LineAmounts {
  vat_rate: number;
  net_amount: number;
  vat_amount: number;
  gross_amount: number;
}

/**
 * A document's totals: the sums of its lines' rounded amounts, so the lines
 * printed, exported or sent add up to the totals under them.
 */
export function linesTotals(lines: readonly LineAmounts[]): DocumentTotals {
  let [net, vat, gross] = [0, 0, 0];
  for (const l of lines) {
    net += toCents(Number(l.net_amount));
    vat += toCents(Number(l.vat_amount));
    gross += toCents(Number(l.gross_amount));
  }
  return { total_net: net / 100, total_vat: vat / 100, total_gross: gross / 100 };
}

/** Lines with their amounts and the document totals; inputs are assumed valid. */
export function computeDocumentLines(items: readonly DocumentItemInput[]): { lines: ComputedLine[]; totals: DocumentTotals } {
  const lines = items.map((item, index): ComputedLine => {
    const rate = item.vat_rate as VatRate;
    const { unitNet, net, vat, gross } = lineAmounts(item, rate);
    return {
      position: index + 1,
      description: item.description,
      model_id: item.model_id || null,
      quantity: item.quantity,
      unit: item.unit || "szt.",
      unit_net_price: unitNet,
      unit_gross_price: item.unit_gross_price ?? null,
      vat_rate: rate,
      net_amount: net,
      vat_amount: vat,
      gross_amount: gross,
    };
  });
  return { lines, totals: linesTotals(lines) };
}

/** What `after` changes of `before`, figure by figure: the amounts of a correction. */
export function totalsDifference(after: DocumentTotals, before: DocumentTotals): DocumentTotals {
  return {
    total_net: roundMoney(after.total_net - before.total_net),
    total_vat: roundMoney(after.total_vat - before.total_vat),
    total_gross: roundMoney(after.total_gross - before.total_gross),
  };
}

/** Net + VAT must come to the gross total to the cent. */
export function checkDocumentTotals(totals: DocumentTotals): void {
  if (toCents(totals.total_net) + toCents(totals.total_vat) !== toCents(totals.total_gross)) {
    throw new Error("documents.errors.totalsMismatch");
  }
}
