// Whether an invoice needs the split-payment mechanism (MPP): a gross above
// 15,000 PLN with goods of annex 15, with the reason in Polish and a confidence.
import { annex15GtuCodes, firstAnnex15Keyword, normalizeGtuCode } from "./gtu";

export const mppThresholdPln = 15_000;

export interface SplitPaymentItem {
  name: string;
  net_amount: number;
  gtu_code?: string | null;
}

export interface Annex15Match {
  name: string;
  match_type: "gtu" | "keyword";
  match_value: string;
}

export interface SplitPaymentInput {
  gross_amount: number;
  currency?: string | null;
  fx_rate?: number | null;
  items: readonly SplitPaymentItem[];
  manual_override?: boolean | null;
}

export interface SplitPaymentVerdict {
  mpp_required: boolean;
  reason: string;
  threshold_met: boolean;
  annex15_detected: boolean;
  confidence: "high" | "medium" | "low";
  matched_items?: Annex15Match[];
}

export function matchAnnex15Items(items: readonly SplitPaymentItem[]): Annex15Match[] {
  const matches: Annex15Match[] = [];
  for (const item of items) {
    const code = normalizeGtuCode(item.gtu_code ?? null);
    if (code && annex15GtuCodes.includes(code)) {
      matches.push({ name: item.name, match_type: "gtu", match_value: code });
      continue;
    }
    const keyword = firstAnnex15Keyword(item.name ?? "");
    if (keyword) matches.push({ name: item.name, match_type: "keyword", match_value: keyword });
  }
  return matches;
}

/** The gross in PLN (a foreign amount times its rate, or as entered without one) above 15,000. */
export function exceedsMppThreshold(gross: number, currency?: string | null, rate?: number | null): boolean {
  const code = (currency ?? "").trim().toUpperCase();
  const factor = code === "" || code === "PLN" ? 1 : typeof rate === "number" && rate > 0 ? rate : 1;
  return gross * factor > mppThresholdPln;
}

const thresholdText = () => new Intl.NumberFormat("pl-PL").format(mppThresholdPln);

function describeMatch(m: Annex15Match): string {
  return `"${m.name}" (${m.match_type === "gtu" ? m.match_value : `słowo kluczowe: ${m.match_value}`})`;
}

export function detectSplitPayment(input: SplitPaymentInput): SplitPaymentVerdict {
  const thresholdMet = exceedsMppThreshold(input.gross_amount, input.currency, input.fx_rate);
  const matches = matchAnnex15Items(input.items);
  if (typeof input.manual_override === "boolean") {
    return {
      mpp_required: input.manual_override, reason: "Ręczne ustawienie przez użytkownika",
      threshold_met: thresholdMet, annex15_detected: matches.length > 0, confidence: "high",
    };
  }
  if (!thresholdMet) {
    return {
      mpp_required: false, reason: `Kwota brutto nie przekracza ${thresholdText()} PLN`,
      threshold_met: false, annex15_detected: false, confidence: "high",
    };
  }
  if (matches.length > 0) {
    return {
      mpp_required: true,
      reason: `Kwota brutto > ${thresholdText()} PLN i wykryto pozycje z załącznika 15: ${matches.map(describeMatch).join(", ")}`,
      threshold_met: true, annex15_detected: true,
      confidence: matches.some((m) => m.match_type === "gtu") ? "high" : "medium",
      matched_items: matches,
    };
  }
  return {
    mpp_required: false,
    reason: `Kwota brutto > ${thresholdText()} PLN, ale nie wykryto pozycji z załącznika 15. Sprawdź ręcznie kategoryzację pozycji.`,
    threshold_met: true, annex15_detected: false, confidence: "medium", matched_items: [],
  };
}
