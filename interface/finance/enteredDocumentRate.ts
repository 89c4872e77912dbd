// A rate the user enters for one of the account's documents issued without
// one, read from the central bank's table of its rate day. The rate dialog's
// refusals name their field.
import { logAudit } from "../shell/audit";
import { requireModuleLevel } from "../shell/permissions";
import { FieldError } from "../shell/components/fieldError";
import { parseIsoDate } from "./businessDays";
import { rateDayOf, ratelessDocuments, storeDocumentRates, type RatelessDocument, type TakenRate } from "./documentRates";

/** How far before the rate day an entered rate may be dated: the span a table is looked for in. */
const ENTERED_RATE_DAYS = 7;
const DAY_MS = 86_400_000;

/** What the rate dialog needs to know of a document: its rate day and the earliest date an entered rate may bear. */
export function enteredRateSpan(doc: Pick<RatelessDocument, "issue_date">): { from: string; to: string } {
  const to = rateDayOf(doc);
  return { from: new Date(parseIsoDate(to) - ENTERED_RATE_DAYS * DAY_MS).toISOString().slice(0, 10), to };
}

/**
 * Stores the rate the user read from the central bank's table for one of the
 * account's documents without a rate (PLN per unit, dated from the week
 * before the rate day to the rate day). Refusals name their field.
 */
export async function enterDocumentRate(accountId: string, documentId: string, rate: number, rateDate: string, options: { now?: Date } = {}): Promise<TakenRate> {
  await requireModuleLevel(accountId, "documents", "edit");
  const [doc] = (await ratelessDocuments(accountId)).filter((d) => d.id === documentId);
  if (!doc) throw new Error("docRate.errors.notPending");
  if (typeof rate !== "number" || !Number.isFinite(rate) || rate <= 0) throw new FieldError("rate", "docRate.errors.rateInvalid");
  const { from, to } = enteredRateSpan(doc);
  if (!/^\d{4}-\d{2}-\d{2}$/.test(rateDate) || !validDate(rateDate) || rateDate < from || rateDate > to) {
    throw new FieldError("rateDate", "docRate.errors.dateOutOfSpan");
  }
  const taken = { id: doc.id, fx_rate: rate, fx_rate_date: rateDate };
  const [stored] = await storeDocumentRates(accountId, [taken], options.now ?? new Date());
  if (!stored) throw new Error("docRate.errors.notPending");
  void logAudit({
    userId: accountId, module: "documents", recordId: doc.id, operation: "update",
    changedFields: [{ field: "fx_rate", oldValue: null, newValue: String(rate) }, { field: "fx_rate_date", oldValue: null, newValue: rateDate }],
  }).catch(() => undefined);
  return stored;
}

function validDate(text: string): boolean {
  try {
    parseIsoDate(text);
    return true;
  } catch {
    return false;
  }
}
