// The carriers, their public tracking pages, the address check and the cost
// summary of the shipping page.
import { roundMoney, toCents } from "../../shell/money";

export const CARRIERS = ["inpost", "dpd", "dhl", "poczta_polska"] as const;
export type Carrier = (typeof CARRIERS)[number];

export const carrierNames: Record<Carrier, string> = { inpost: "InPost", dpd: "DPD", dhl: "DHL", poczta_polska: "Poczta Polska" };

export const trackingUrlTemplates: Record<Carrier, string> = {
  inpost: "https://inpost.pl/sledzenie-przesylek?number={trackingNumber}",
  dpd: "https://tracktrace.dpd.com.pl/parcelDetails?p1={trackingNumber}",
  dhl: "https://www.dhl.com/pl-pl/home/tracking.html?tracking-id={trackingNumber}",
  poczta_polska: "https://emonitoring.poczta-polska.pl/?numer={trackingNumber}",
};

export const isCarrier = (value: unknown): value is Carrier => (CARRIERS as readonly unknown[]).includes(value);

/** The carrier's tracking page for the number, the number encoded so it stays one query value. */
export function buildTrackingUrl(carrier: Carrier, trackingNumber: string): string {
  return trackingUrlTemplates[carrier].replace("{trackingNumber}", encodeURIComponent(trackingNumber));
}

export interface ShippingAddress {
  name?: unknown;
  street?: unknown;
  postalCode?: unknown;
  city?: unknown;
  country?: unknown;
  phone?: unknown;
}

const REQUIRED = ["name", "street", "postalCode", "city"] as const;

export function validateShippingAddress(address: ShippingAddress): { valid: boolean; missingFields: string[] } {
  const missingFields = REQUIRED.filter((key) => typeof address[key] !== "string" || !(address[key] as string).trim());
  return { valid: missingFields.length === 0, missingFields };
}

export interface CarrierCost {
  carrier: string;
  count: number;
  totalCost: number;
}

export interface ShippingCostSummary {
  totalCost: number;
  byCarrier: CarrierCost[];
  labelCount: number;
}

/** Per carrier in order of first appearance (a NULL cost adds 0), each total rounded to the cent, then their sum. */
export function summarizeShippingCosts(rows: readonly { carrier: string; cost: number | null }[]): ShippingCostSummary {
  const sums = new Map<string, { count: number; sum: number }>();
  for (const row of rows) {
    const entry = sums.get(row.carrier) ?? { count: 0, sum: 0 };
    entry.count += 1;
    entry.sum += row.cost === null || row.cost === undefined ? 0 : Number(row.cost);
    sums.set(row.carrier, entry);
  }
  const byCarrier = [...sums].map(([carrier, e]) => ({ carrier, count: e.count, totalCost: roundMoney(e.sum) }));
  const cents = byCarrier.reduce((total, c) => total + toCents(c.totalCost), 0);
  return { totalCost: roundMoney(cents / 100), byCarrier, labelCount: rows.length };
}

export const BATCH_LIMIT = 100;
