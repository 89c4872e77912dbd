// The files held on the auto-quote page and how a batch is priced.
import { estimateQuoteCost, quoteMinutesPerPiece, type QuoteCostInput } from "../../production/costModel";
import type { StlAnalysis } from "../stlAnalysis";
import type { PricedQuote, QuoteFilament, QuotePrinter } from "./autoQuoteQueries";

export interface AutoQuoteItem {
  id: string;
  fileName: string;
  stlBuffer: ArrayBuffer;
  analysis: StlAnalysis;
  priced?: PricedQuote;
}

export const isStlName = (name: string) => name.toLowerCase().endsWith(".stl");
export const LAYER_HEIGHTS = [0.1, 0.15, 0.2, 0.28, 0.3];

export function newItemId(now: number): string {
  return `q_${now}_${Math.random().toString(36).slice(2, 6)}`;
}

/** A whole number of at least 1; anything else counts 1. */
export function quantityOf(text: string): number {
  const n = Number(text);
  return Number.isInteger(n) && n >= 1 ? n : 1;
}

export interface PricingChoice {
  filament: QuoteFilament;
  printer: QuotePrinter;
  settings: Record<string, number>;
  layerHeight: number;
  quantity: number;
  gcodeMinutes: number | null;
}

/** Every item priced anew with the same choice. */
export function priceItems(items: readonly AutoQuoteItem[], choice: PricingChoice): AutoQuoteItem[] {
  return items.map((item) => {
    const a = item.analysis;
    const input: QuoteCostInput = {
      volumeCm3: a.volumeCm3, surfaceAreaCm2: a.surfaceAreaCm2, boundingBox: a.boundingBox, complexityScore: a.complexityScore,
      supportRatio: a.supportRatio,
      material: { densityGPerCm3: choice.filament.density, pricePerKg: choice.filament.pricePerKg },
      printer: {
        powerW: choice.printer.powerW,
        ...(choice.printer.purchasePrice ? { purchasePrice: choice.printer.purchasePrice } : {}),
        ...(choice.printer.expectedLifetimeH ? { expectedLifetimeH: choice.printer.expectedLifetimeH } : {}),
      },
      settings: choice.settings, layerHeight: choice.layerHeight, quantity: choice.quantity,
      ...(choice.gcodeMinutes ? { gcodeTimeMinutes: choice.gcodeMinutes } : {}),
    };
    return {
      ...item,
      priced: {
        breakdown: estimateQuoteCost(input),
        minutes: quoteMinutesPerPiece(input) * choice.quantity,
        printerId: choice.printer.id,
        filamentId: choice.filament.id,
      },
    };
  });
}
