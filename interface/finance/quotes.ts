// Detailed quotes from the calculator: a "QUOTE" document numbered WYC, one
// line per quantity tier, its cost breakdown and its 3D views, all stored in
// one transaction.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type Row, type SqlValue } from "../shell/data/db";
import { quoteValidUntil } from "./documentNumber";
import { sequenceKey } from "./documentNumbering";
import { computeDocumentLines, type ComputedLine, type DocumentTotals } from "./documentTotals";
import { roundMoney } from "../shell/money";
import { documentStatements, draftRow, given, readDocument, resolveIssue, type CreateOptions, type DocumentHeaderInput, type DocumentRecord } from "./documentWrite";

export const QUOTE_DETAIL_FIELDS = [
  "printer_name", "filament_name", "filament_used_g", "duration_minutes", "quantity", "filament_cost", "electricity_cost",
  "labor_cost", "depreciation_cost", "setup_cost", "extra_cost", "postprocessing_cost", "qc_cost", "packaging_cost",
  "total_cost", "unit_cost", "min_unit_price", "catalog_unit_price", "suggested_unit_price", "custom_margin_percent",
  "custom_unit_price", "unit_gross_price", "validity_days", "terms_and_conditions",
] as const;
type TextField = "printer_name" | "filament_name" | "terms_and_conditions";
export type QuoteCalculationInput = { [K in Exclude<(typeof QUOTE_DETAIL_FIELDS)[number], TextField>]: number } & {
  [K in TextField]?: string | null;
};
export type QuoteDetails = QuoteCalculationInput & { quote_id: string; valid_until: string };

/** The header fields a quote takes: a document header without sale and payment terms. */
export type QuoteHeaderInput = Pick<
  DocumentHeaderInput,
  | "counterparty_name" | "counterparty_nip" | "counterparty_address" | "counterparty_city" | "counterparty_postal"
  | "issue_date" | "currency" | "fx_rate" | "fx_rate_date" | "fx_table" | "notes"
>;

export interface QuoteItemInput {
  description: string;
  quantity: number;
  unit_net_price: number;
}

export type QuoteSnapshotInput = { perspective: "isometric" | "front" | "side" | "top"; image_data: string; width: number; height: number };
export type QuoteSnapshot = QuoteSnapshotInput & { id: string; quote_id: string; created_at: string };

const QUOTE_VAT_RATE = 23;
const finite = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n);

/** The gross of one copy at a net price, as a quote's line of one copy carries it. */
export function quoteUnitGross(unitNetPrice: number): number {
  return roundMoney(unitNetPrice + roundMoney((unitNetPrice * QUOTE_VAT_RATE) / 100));
}

/**
 * A quote's tiers are alternatives the customer chooses one of, so the quote totals what its
 * first tier does, never their sum.
 */
function quoteTotals(lines: readonly ComputedLine[]): DocumentTotals {
  const first = lines[0];
  return { total_net: first.net_amount, total_vat: first.vat_amount, total_gross: first.gross_amount };
}

export async function createQuoteFromCalculation(
  accountId: string,
  header: QuoteHeaderInput,
  calculation: QuoteCalculationInput,
  items: QuoteItemInput[],
  snapshots: QuoteSnapshotInput[] = [],
  options: CreateOptions = {},
): Promise<{ doc: DocumentRecord; details: QuoteDetails; snapshots: QuoteSnapshot[] }> {
  if (!Array.isArray(items) || items.length === 0) throw new Error("documents.errors.noItems");
  if (!finite(calculation?.quantity) || calculation.quantity <= 0) throw new Error("quote.errors.invalidQuantity");
  // Tiers need no description, but no amount may come out as NaN or below zero.
  for (const item of items) {
    if (!finite(item.quantity) || item.quantity <= 0) throw new Error("quote.errors.invalidQuantity");
    if (!finite(item.unit_net_price) || item.unit_net_price < 0) throw new Error("documents.errors.invalidPrice");
  }
  const now = options.now ?? new Date();
  const facts = await resolveIssue(accountId, header ?? {}, now);
  const validUntil = quoteValidUntil(facts.issueDate, calculation.validity_days);
  const { lines } = computeDocumentLines(
    items.map((item) => ({ description: typeof item.description === "string" ? item.description : "", quantity: item.quantity, unit_net_price: item.unit_net_price, vat_rate: QUOTE_VAT_RATE })),
  );
  const id = uuidv4();
  const row = draftRow(id, accountId, "QUOTE", header ?? {}, facts, quoteTotals(lines), now);
  Object.assign(row, { sale_date: null, due_date: null, payment_method: "transfer", notes: given(header?.notes) });

  const details = { quote_id: id } as QuoteDetails;
  for (const field of QUOTE_DETAIL_FIELDS) (details as Record<string, unknown>)[field] = calculation[field] ?? null;
  details.valid_until = validUntil;
  // The gross the quote states is that of the price it states.
  if (finite(calculation.custom_unit_price)) details.unit_gross_price = quoteUnitGross(calculation.custom_unit_price);
  const at = now.toISOString();
  const views: QuoteSnapshot[] = snapshots.map((s) => ({
    id: uuidv4(), quote_id: id, perspective: s.perspective, image_data: s.image_data, width: s.width, height: s.height, created_at: at,
  }));
  const detailColumns = ["quote_id", ...QUOTE_DETAIL_FIELDS, "valid_until"];
  await transaction([
    ...documentStatements({ key: sequenceKey(accountId, "QUOTE", "WYC", now), row, lines }),
    {
      sql: `INSERT INTO quote_details (${detailColumns.join(", ")}) VALUES (${detailColumns.map(() => "?").join(", ")})`,
      params: detailColumns.map((c) => (details as Record<string, unknown>)[c] as SqlValue),
    },
    ...views.map((v) => ({
      sql: "INSERT INTO quote_snapshots (id, quote_id, perspective, image_data, width, height, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      params: [v.id, v.quote_id, v.perspective, v.image_data, v.width, v.height, v.created_at],
    })),
  ]);
  return { doc: await readDocument(accountId, id), details, snapshots: views };
}

/** A quote's cost breakdown and its views, for the account's own quotes only. */
export async function getQuoteDetails(accountId: string, quoteId: string): Promise<{ details: QuoteDetails | null; snapshots: QuoteSnapshot[] }> {
  const owned = "quote_id IN (SELECT id FROM documents WHERE id = ? AND user_id = ?)";
  const [details] = await query<QuoteDetails & Row>(`SELECT * FROM quote_details WHERE ${owned}`, [quoteId, accountId]);
  const snapshots = await query<QuoteSnapshot & Row>(`SELECT * FROM quote_snapshots WHERE ${owned} ORDER BY perspective`, [quoteId, accountId]);
  return { details: details ?? null, snapshots };
}

