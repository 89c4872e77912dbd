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
    return { unitNet: roundMoney(net / item.quantity, 8), net, vat, gross };
  }
  const net = item.quantity * item.unit_net_price;
  const vat = rate === EXEMPT_RATE ? 0 : roundMoney((net * rate) / 100);
  return { unitNet: item.unit_net_price, net, vat, gross: net + vat };
}

/** Lines with their amounts and the document totals; inputs are assumed valid. */
export function computeDocumentLines(items: readonly DocumentItemInput[]): { lines: ComputedLine[]; totals: DocumentTotals } {
  let sumNet = 0;
  let sumVat = 0;
  let sumGross = 0;
  const lines = items.map((item, index): ComputedLine => {
    const rate = item.vat_rate as VatRate;
    const { unitNet, net, vat, gross } = lineAmounts(item, rate);
    sumNet += net;
    sumVat += vat;
    sumGross += gross;
    return {
      position: index + 1,
      description: item.description,
      model_id: item.model_id || null,
      quantity: item.quantity,
      unit: item.unit || "szt.",
      unit_net_price: unitNet,
      vat_rate: rate,
      net_amount: roundMoney(net),
      vat_amount: vat,
      gross_amount: roundMoney(gross),
    };
  });
  return {
    lines,
    totals: { total_net: roundMoney(sumNet), total_vat: roundMoney(sumVat), total_gross: roundMoney(sumGross) },
  };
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
